// The event timeline: what was in force at each second of a session.
#include "summary/sumcalc.hpp"

#include <charconv>

namespace summary {

namespace {

// A null pointer and a pointer to an empty value both come back as null, so later code has one
// test for "nothing in force".
template <typename T> Setting<T> unless_empty(const Setting<T>& value) {
    if (!value || value->empty())
        return nullptr;
    return value;
}

// Being no template, this overload wins for ModeValue. A mode is therefore kept even when its name
// or its directions are empty.
Setting<ModeValue> unless_empty(const Setting<ModeValue>& value) { return value; }

// Each call makes a new object and leaves the old one untouched, so records that took the earlier
// pointer keep the earlier value when the state moves on.
template <typename T> Setting<T> setting(T value) {
    return std::make_shared<const T>(std::move(value));
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

Labels four(const std::string& label) { return {label, label, label, label}; }

// Whether a mark passes the impedance filter. Impedance checks come as ON/OFF pairs; a mark
// repeating the check state of the last accepted one is noise, and the session's first OFF is
// the suite's own switch-off at start.
bool accept_mark(const std::string& text, const RunningState& state, bool& first_off_seen) {
    // With no mark in force the new one is taken whatever it says. An OFF accepted here does not
    // set first_off_seen.
    if (!state.eMarks || state.eMarks->empty())
        return true;
    if (!contains(text, "Impedance check"))
        return true;
    // The flag lives in the caller for the whole event loop, so this drop happens at most once per
    // session.
    if (contains(text, "Impedance check OFF") && !first_off_seen) {
        first_off_seen = true;
        return false;
    }
    // Both tests look at the mark in force: ON passes after an OFF and OFF after an ON. A mark in
    // force that names neither lets neither through.
    if (contains(text, "Impedance check ON") && contains(*state.eMarks, "Impedance check OFF"))
        return true;
    return contains(text, "Impedance check OFF") && contains(*state.eMarks, "Impedance check ON");
}

// Python-like text of the values, as the suite's debug output shows them.
std::string shown(double value) {
    // Without a precision argument to_chars gives the shortest text that reads back as the same
    // double, which fits well within 32 characters.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string out(text, result.ptr);
    // A whole number comes out as bare digits, so 4 turns into "4.0". The letters in the set catch
    // exponents, "inf" and "nan", which stay as they are.
    if (out.find_first_of(".eni") == std::string::npos)
        out += ".0";
    return out;
}
std::string shown(int value) { return std::to_string(value); }
std::string shown(const std::string& value) { return "'" + value + "'"; }
std::string shown(const std::pair<double, double>& value) {
    std::string out = "(";
    out += shown(value.first);
    out += ", ";
    out += shown(value.second);
    return out + ")";
}
template <typename T> std::string shown(const std::vector<T>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + shown(values[i]);
    return out + "]";
}
std::string shown(const ModeValue& value) {
    std::string out = "(";
    out += shown(value.first);
    out += ", ";
    // Missing directions are stored as an empty vector but shown as None, not as [].
    out += value.second.empty() ? std::string("None") : shown(value.second);
    return out + ")";
}
std::string shown(const Labels& labels) {
    return shown(std::vector<std::string>(labels.begin(), labels.end()));
}
template <typename T> std::string shown(const std::optional<T>& value) {
    return value ? shown(*value) : "None";
}
template <typename T> std::string shown(const Setting<T>& value) {
    return value ? shown(*value) : "None";
}

// The records of `second`. Seconds are only ever added in ascending order, so a new one goes at
// the end of the map.
std::vector<Events>& records_at(std::map<int, std::vector<Events>>& seconds, int second) {
    if (!seconds.empty() && seconds.rbegin()->first == second)
        return seconds.rbegin()->second;
    // The hint makes adding at the end cheap. Map nodes do not move, so the returned reference
    // survives the adding of later seconds.
    return seconds.emplace_hint(seconds.end(), second, std::vector<Events>())->second;
}

// A filler record for `second` unless it has records already.
void fill(std::map<int, std::vector<Events>>& seconds, int second, const RunningState& state) {
    // The lookup creates the entry when it is missing, so an empty vector here means that the
    // second has had no event record.
    std::vector<Events>& records = records_at(seconds, second);
    if (records.empty())
        records.emplace_back(0, state);
}

} // namespace

void RunningState::clean() {
    eFreq.reset();
    eThresh.reset();
    eScale.reset();
    eMode.reset();
    eRDirs.reset();
    eSites.reset();
    eMarks.reset();
    etypename = {};
    etype.reset();
    ePeriod = 0;
    eoverall_reward = 0;
    eEyes = 0;
}

// A snapshot of the state. It shares the setting objects instead of copying them, which keeps one
// record per second cheap even for long sessions.
Events::Events(int newevent, const RunningState& state)
    : newevent(newevent), type_name(state.etypename), type(state.etype),
      Freq(unless_empty(state.eFreq)), Thresh(unless_empty(state.eThresh)),
      Scale(unless_empty(state.eScale)), Mode(unless_empty(state.eMode)),
      RDirs(unless_empty(state.eRDirs)), Sites(unless_empty(state.eSites)),
      Marks(unless_empty(state.eMarks)), Eyes(state.eEyes), Period(state.ePeriod),
      InFeedback(state.eInFeedback), overall_reward(state.eoverall_reward) {}

// Each event first updates the running state and is then recorded, so its record already shows its
// own change. The file is not const because the end of a period writes the eyes value back into
// fobj.per.
Timeline make_all_events(SumFile& fobj) {
    Timeline timeline;
    // Without events the timeline stays empty, however many seconds of data there are.
    if (fobj.events.empty())
        return timeline;
    RunningState& state = timeline.state;
    auto& seconds = timeline.seconds;
    bool first_off_seen = false;
    // Counting starts at the first event, so seconds before it get no records.
    int second = fobj.events.front().start;
    state.clean();

    for (const EventSeg& event : fobj.events) {
        // This must run before the switch, while the state still holds what was in force before
        // the event. With events at 3 and 6, second 3 already has a record and is left alone, and
        // 4 and 5 get fillers.
        for (; second < event.start; ++second)
            fill(seconds, second, state);
        second = event.start;

        int newevent = 1;
        switch (event.type) {
        case SUM_FREQ:
            state.eFreq = setting(event.freq);
            state.etypename = four(event.type_name);
            break;
        case SUM_THRESH:
            state.eThresh = setting(event.thresh);
            // A threshold names slots 0 and 2, a scale slots 0 and 1, and the other kinds all
            // four. After a scale and then a threshold, slot 1 still names the scale.
            state.etypename[0] = state.etypename[2] = event.type_name;
            break;
        case SUM_SCALE:
            state.eScale = setting(event.scale);
            state.etypename[0] = state.etypename[1] = event.type_name;
            break;
        case SUM_MODE:
            state.eMode = setting(ModeValue(event.feedbackmode, event.reward_directions));
            state.etypename = four(event.type_name);
            // An empty list leaves the earlier eyes value and directions in force.
            if (!event.reward_directions.empty()) {
                // Entry 15 is the eyes value and the first 14 entries are the directions; entry 14
                // goes to neither. A list of ten gives eyes 0 and ten directions.
                state.eEyes = event.reward_directions.size() > 15 ? event.reward_directions[15] : 0;
                state.eRDirs = setting(std::vector<int>(
                    event.reward_directions.begin(),
                    event.reward_directions.begin() +
                        std::min<std::size_t>(14, event.reward_directions.size())));
            }
            break;
        case SUM_SITE:
            state.eSites = setting(event.sites);
            state.etypename = four(event.type_name);
            break;
        case SUM_MARK:
            // The continue goes on with the next event, so a rejected mark leaves no record. Its
            // second can still get a filler from a later fill.
            if (!accept_mark(event.markdata, state, first_off_seen))
                continue;
            state.eMarks = setting(event.markdata);
            state.etypename = four(event.type_name);
            break;
        case SUM_PERIOD: {
            newevent = 0;
            state.etypename = four(event.type_name);
            // The index is checked before use; a missing or too large one gives null, and then no
            // period is read or written.
            Per* per = event.period && *event.period < fobj.per.size() ? &fobj.per[*event.period]
                                                                       : nullptr;
            // The end of a period takes the eyes value in force at that moment. The reward stored
            // here stays in the state after the period, until another END replaces it.
            if (event.type_name == "END") {
                state.ePeriod = 0;
                state.eoverall_reward = event.overall_reward;
                if (per)
                    per->eyes = state.eEyes;
            } else if (per) {
                state.ePeriod = per->period_number;
            }
            break;
        }
        default:
            break;
        }
        state.etype = event.type;

        std::vector<Events>& records = records_at(seconds, second);
        records.emplace_back(newevent, state);
        if (state.etype == SUM_PERIOD) {
            // The index goes on the second's first record, even when other events came before this
            // one. A second period event in the same second overwrites it.
            records.front().period = event.period;
            // Cleared after the snapshot, so that the fillers of the following seconds do not
            // repeat the period event.
            state.etypename = four("");
            state.etype.reset();
        }
    }

    const int data_seconds = fobj.seg.empty() ? 0 : static_cast<int>(fobj.seg[0].records());
    // Carries the last state on to the end of the data: with 10 records the last second filled is
    // 9. Events beyond the data keep their seconds.
    for (; second < data_seconds; ++second)
        fill(seconds, second, state);
    return timeline;
}

void dbg_show(const RunningState& state, std::ostream& out,
              const std::optional<std::set<std::string>>& specific) {
    // All the texts are built before the filter is applied. The filter compares the names on the
    // left, so "eRDirs" selects the line printed as "eRdirs=".
    const std::pair<const char*, std::string> lines[] = {
        {"eFreq", "eFreq= " + shown(state.eFreq)},
        {"eThresh", "eThresh= " + shown(state.eThresh)},
        {"eScale", "eScale= " + shown(state.eScale)},
        {"eMode", "eMode= " + shown(state.eMode)},
        {"eRDirs", "eRdirs= " + shown(state.eRDirs)},
        {"eSites", "eSites= " + shown(state.eSites)},
        {"eMarks", "eMarks= " + shown(state.eMarks)},
        {"etypename", "etypename= " + shown(state.etypename)},
        {"etype", "etype " + shown(state.etype)},
        {"ePeriod", "ePeriod= " + shown(state.ePeriod)},
        {"eEyes", "eEyes= " + shown(state.eEyes)},
    };
    for (const auto& [name, line] : lines)
        if (!specific || specific->count(name))
            out << line << '\n';
}

} // namespace summary
