// The marks of a session: periods, thresholds, control records and artifacts.
#include "interchange/marks.hpp"
#include "platform/bytes.hpp"
#include "platform/text.hpp"
#include "rawfile/headerfield.hpp"
#include "rawfile/info.hpp"

#include <charconv>
#include <cstdio>

namespace interchange {

namespace {

// Being 64 bits wide, it keeps the product of a second and the frame rate in threshold_marks from
// overflowing an int.
constexpr std::uint64_t FRAMES = averaging::FRAMES_PER_SECOND;

// The event kinds (group 15 action numbers) that have a name of their own.
constexpr unsigned TEXT_MARK = 0, REWARD = 15, FEEDBACK_START = 16, PAUSE = 17, USER_MARK = 19;
// Tested together with GROUP_DC in record_text, so it is no event kind like the numbers above.
constexpr unsigned ACTION_KEY = 1;
constexpr std::uint32_t MODIFIER_ALT = 4;

// A key's Windows virtual-key code as the keyboard names it: F1..F24, letters, digits, else
// its code.
std::string key_name(std::uint32_t code) {
    // 0x7A gives 0x7A - 0x70 + 1 = 11, hence "F11".
    if (code >= 0x70 && code <= 0x87)
        return 'F' + std::to_string(code - 0x70 + 1);
    // For digits and capital letters the key code equals the ASCII code, so the cast alone gives
    // the name: 0x41 is "A".
    if ((code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5A))
        return std::string(1, static_cast<char>(code));
    if (code == 0x20)
        return "Space";
    char text[16];
    // At least two hex digits, so 0x0D reads "0x0D"; a full 32-bit code takes ten characters and
    // its terminator, which the buffer holds.
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
    return text;
}

// The data starts with two little-endian 32-bit words, the key code and then the modifiers.
std::string key_text(const std::string& data) {
    const std::uint32_t code = bytes::u32le_at(data, 0);
    const std::uint32_t modifiers = bytes::u32le_at(data, 4);
    std::string text = "Key ";
    // Equality, not a bit test: Alt combined with another modifier falls to the numeric form, so
    // F11 with modifiers 6 reads "Key (modifiers 6) F11".
    if (modifiers == MODIFIER_ALT)
        text += "Alt+";
    else if (modifiers != 0)
        text += "(modifiers " + std::to_string(modifiers) += ") ";
    return text + key_name(code);
}

// A number with at most two decimals, trailing zeros dropped, a point in every locale.
std::string short_number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string out(text, end.ptr);
    // Zeros go first and then a bare point: "12.50" becomes "12.5" and "60.00" becomes "60". The
    // point stops the loop, so "100.00" keeps the zeros of its whole part.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    // A tiny negative value such as -0.001 rounds to "-0.00" and is trimmed to "-0".
    return out == "-0" ? "0" : out;
}

// Mark texts are UTF-8, so the payload's Latin-1 bytes are converted here.
std::string text_of(const rawfile::ControlRecord& record) {
    return platform::latin1_to_utf8(rawfile::cstring(record.payload));
}

// The name of a group 15 event; nothing for a text mark left out.
std::optional<std::string> event_text(const rawfile::ControlRecord& record, unsigned kind,
                                      bool without_texts) {
    switch (kind) {
    case TEXT_MARK:
    case USER_MARK:
        // Both kinds carry free text, so both are dropped; control_marks then adds no mark for the
        // record.
        if (without_texts)
            return std::nullopt;
        return (kind == TEXT_MARK ? "Mark: " : "User mark: ") + text_of(record);
    case REWARD:
        return "Reward";
    case FEEDBACK_START:
        return "Feedback start";
    case PAUSE:
        return "Pause";
    default:
        return "Event " + rawfile::action_name(kind);
    }
}

// The mark of one control record; nothing for a site record or a text left out.
std::optional<std::string> record_text(const rawfile::ControlRecord& record, bool without_texts) {
    const rawfile::Action a = rawfile::unpack_action(record.action);
    // Site records are read by channel_sites instead.
    if (a.group == rawfile::GROUP_SITE)
        return std::nullopt;
    if (a.group == rawfile::GROUP_EVENT)
        return event_text(record, a.action, without_texts);
    if (a.group == rawfile::GROUP_DC && a.action == ACTION_KEY)
        return key_text(record.data);
    if (a.group == rawfile::GROUP_DC && a.action == rawfile::ACTION_THRESHOLD)
        return "Stream " + std::to_string(a.stream) + " threshold set to " +
               short_number(*bytes::f64le(record.data, 0));
    // Every remaining action still gets a mark, named by its group, action and stream.
    return std::string(rawfile::cbGrp[a.group]) + " " + rawfile::action_name(a.action) +
           " stream " + std::to_string(a.stream);
}

} // namespace

std::string kind_name(MarkKind kind) {
    switch (kind) {
    case MarkKind::period:
        return "period";
    case MarkKind::threshold:
        return "threshold";
    case MarkKind::event:
        return "event";
    case MarkKind::artifact:
        return "artifact";
    case MarkKind::data_end:
        return "data_end";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new kind lacks its case.
    return "event";
}

std::string threshold_text(double microvolts) {
    return "Threshold " + short_number(microvolts) + " uV";
}

std::vector<Mark> period_marks(const std::vector<averaging::PeriodFrames>& periods) {
    std::vector<Mark> marks;
    for (const averaging::PeriodFrames& p : periods) {
        // A period that ends before it starts averages no frame.
        const std::uint64_t frames =
            p.frames.end > p.frames.first ? p.frames.end - p.frames.first : 0;
        // A period without frames still gets its mark, with length 0. Its artifacts follow it
        // directly, so the list is grouped by period.
        marks.push_back({MarkKind::period, p.frames.first, frames,
                         "Period " + std::to_string(p.period_number)});
        // A run's end is one past its last frame: first 512 and end 768 make 256 frames.
        for (const averaging::FrameRun& run : p.left_out)
            marks.push_back({MarkKind::artifact, run.first, run.end - run.first, "Artifact"});
    }
    return marks;
}

std::vector<Mark> threshold_marks(const averaging::ThreshList& list, int forced) {
    // A forced threshold replaces the session's whole list, so no later change is marked.
    if (forced != 0)
        return {{MarkKind::threshold, 0, 0, threshold_text(forced) + " (forced)"}};
    std::vector<Mark> marks;
    // Empty until the first change is taken, which also tells that change from the later ones.
    std::optional<double> in_force;
    for (const summary::ThreshChange& change : list) {
        // The report tests element 0 alone: a change of the other streams' values changes
        // nothing it does.
        const double value = change.set[0];
        // An empty optional equals no value, so the first change always passes, even one to 0.
        if (in_force == value)
            continue;
        // Sets of 60 at second 3, 60 at second 10 and 75 at second 20 give two marks: 60 at frame
        // 0 and 75 at frame 20 * 256 = 5120.
        const std::uint64_t frame =
            in_force ? static_cast<std::uint64_t>(change.second) * FRAMES : 0;
        // Must follow the frame's computation, which asks whether a value was already in force.
        in_force = value;
        marks.push_back({MarkKind::threshold, frame, 0, threshold_text(value)});
    }
    return marks;
}

std::vector<Mark> control_marks(const std::vector<rawfile::ControlRecord>& records,
                                bool without_texts) {
    std::vector<Mark> marks;
    // A record's time is taken as a frame number unscaled, and the marks keep the records' order.
    for (const rawfile::ControlRecord& record : records)
        if (auto text = record_text(record, without_texts))
            marks.push_back({MarkKind::event, record.time, 0, std::move(*text)});
    return marks;
}

std::array<std::string, 16> channel_sites(const std::vector<rawfile::ControlRecord>& records) {
    std::array<std::string, 16> sites;
    for (const rawfile::ControlRecord& record : records) {
        const rawfile::Action a = rawfile::unpack_action(record.action);
        // takes_site judges each record by the site its slot holds so far, so the order of the
        // records matters. The slot is the action's stream number, which must be below 16. Unlike
        // mark texts, the site's bytes are stored without conversion to UTF-8.
        if (a.group == rawfile::GROUP_SITE && rawfile::takes_site(sites[a.stream], record.time))
            sites[a.stream] = rawfile::cstring(record.payload);
    }
    return sites;
}

} // namespace interchange
