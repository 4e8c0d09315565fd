// tamrel-avg raw-info FILE: the header fields, date label, control records and amplitude stream
// lengths of one raw recording file, as one JSON object.
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/rawlist.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

namespace cli {

namespace {

// Prints one JSON object describing a raw recording, or an error line on standard error when the
// file cannot be opened. The subcommand's callback opens the file and hands its stream and its
// path to raw_info, which gathers every part and returns the whole object before anything is
// printed. Most parts are read from that one open stream; the date label is looked up by path
// instead. Parts that cannot be given become null, so the object keeps the same keys for every
// file that opens.
constexpr int STREAMS_SHOWN = 8;
constexpr std::uint32_t SLOTS_AT_MOST = 16; // a descriptor table holds 15 slots, 16 in format 110

struct RawInfoOptions {
    std::string file;
    bool compact = false;
};

// Tries the value as a number first, then as text, and gives null when it is neither. Header text
// is taken as Latin-1 and converted, because JSON strings must be UTF-8.
Json field_json(const std::optional<rawfile::FieldValue>& value) {
    if (const auto number = rawfile::field_number(value))
        return *number;
    if (const auto text = rawfile::field_text(value))
        return latin1_to_utf8(*text);
    return nullptr;
}

// Two lowercase digits per byte, high half first: the bytes 0x0A 0xFF become "0aff", and an empty
// payload becomes an empty string.
std::string hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Plain char may be signed: without the cast 0xF0 would be -16, and shifting it would
        // index before the start of DIGITS.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(DIGITS[byte >> 4]);
        out.push_back(DIGITS[byte & 0x0F]);
    }
    return out;
}

Json raw_info(std::istream& in, const std::string& path) {
    Json fields = Json::object();
    for (const std::string_view name : rawfile::HEADERFIELDNAMES)
        fields[std::string(name)] = field_json(rawfile::rawheaderfield(in, name));
    const auto label = rawfile::rawdate(path);
    const rawfile::RawCb cb = rawfile::rawcb(in);
    Json records = Json::array();
    for (const rawfile::ControlRecord& r : cb.records)
        records.push_back({r.length, r.action, r.time, hex(r.payload)});
    Json counts = Json::array();
    for (int stream = 0; stream < STREAMS_SHOWN; ++stream)
        counts.push_back(rawfile::ampl_count(in, stream));
    // The samples of each channel slot, or null when its blocks cannot be read. Counted from the
    // block heads: a block that claims gigabytes costs no read.
    Json channels = Json::array();
    const std::uint32_t channel_count =
        std::min(SLOTS_AT_MOST,
                 rawfile::field_number(rawfile::rawheaderfield(in, "NUMBERCHANNELS")).value_or(0));
    for (std::uint32_t channel = 0; channel < channel_count; ++channel) {
        const rawfile::SampleCount samples = rawfile::sample_count(in, static_cast<int>(channel));
        channels.push_back(samples.ok() ? Json(samples.count) : Json());
    }
    return {{"fields", fields},
            {"rawdate", label ? Json(latin1_to_utf8(*label)) : Json()},
            {"rawcb", {{"status", rawfile::code(cb.outcome)}, {"records", records}}},
            {"stream_counts", counts},
            {"channel_counts", channels}};
}

} // namespace

void add_raw_info(CLI::App& app, int& status) {
    auto options = std::make_shared<RawInfoOptions>();
    CLI::App* sub =
        app.add_subcommand("raw-info", "Show what a raw recording file holds, as JSON.");
    sub->add_option("FILE", options->file, "the raw recording file (.RAW)")->required();
    add_compact_flag(*sub, options->compact);
    sub->callback([options, &status] {
        const std::string* file = &options->file;
        const auto path = platform::resolve_path(*file);
        std::error_code ec;
        const auto raw =
            std::filesystem::is_regular_file(path, ec) ? rawfile::RawFile::open(path) : nullptr;
        if (!raw) {
            std::cerr << "tamrel-avg: cannot open " << *file << ": "
                      << platform::why_unreadable(path) << '\n';
            status = EXIT_UNREADABLE;
            return;
        }
        print_json(std::cout, raw_info(raw->in(), *file), options->compact);
        status = EXIT_OK;
        // The counts of the streams from the loop on read as 0: the file is damaged, not short.
        if (raw->ampl_chain_end() == rawfile::ChainEnd::loops_back) {
            std::cerr << "tamrel-avg: " << *file << ": damaged amplitude streams : "
                      << rawfile::fault_words(rawfile::BlockFault::loops_back) << '\n';
            status = EXIT_FILE_FAILED;
        }
    });
}

} // namespace cli
