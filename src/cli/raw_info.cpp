// tamrel-avg raw-info FILE: the header fields, date label, control records and amplitude stream
// lengths of one raw recording file, as one JSON object.
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "platform/names.hpp"
#include "rawfile/rawlist.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace cli {

namespace {

constexpr int STREAMS_SHOWN = 8;

nlohmann::json field_json(const std::optional<rawfile::FieldValue>& value) {
    if (const auto number = rawfile::field_number(value))
        return *number;
    if (const auto text = rawfile::field_text(value))
        return latin1_to_utf8(*text);
    return nullptr;
}

std::string hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(DIGITS[byte >> 4]);
        out.push_back(DIGITS[byte & 0x0F]);
    }
    return out;
}

nlohmann::json raw_info(std::istream& in, const std::string& path) {
    nlohmann::json fields = nlohmann::json::object();
    for (const std::string_view name : rawfile::HEADERFIELDNAMES)
        fields[std::string(name)] = field_json(rawfile::rawheaderfield(in, name));
    const auto label = rawfile::rawdate(path);
    const rawfile::RawCb cb = rawfile::rawcb(in);
    nlohmann::json records = nlohmann::json::array();
    for (const rawfile::ControlRecord& r : cb.records)
        records.push_back({r.length, r.action, r.time, hex(r.payload)});
    nlohmann::json counts = nlohmann::json::array();
    for (int stream = 0; stream < STREAMS_SHOWN; ++stream)
        counts.push_back(rawfile::rawreadamplvalues(in, stream).size());
    return {{"fields", fields},
            {"rawdate", label ? nlohmann::json(latin1_to_utf8(*label)) : nlohmann::json()},
            {"rawcb", {{"status", cb.status}, {"records", records}}},
            {"stream_counts", counts}};
}

} // namespace

void add_raw_info(CLI::App& app, int& status) {
    auto file = std::make_shared<std::string>();
    CLI::App* sub =
        app.add_subcommand("raw-info", "Show what a raw recording file holds, as JSON.");
    sub->add_option("FILE", *file, "the raw recording file (.RAW)")->required();
    sub->callback([file, &status] {
        const auto path = platform::resolve_path(*file);
        std::error_code ec;
        const auto raw =
            std::filesystem::is_regular_file(path, ec) ? rawfile::RawFile::open(path) : nullptr;
        if (!raw) {
            std::cerr << "tamrel-avg: cannot open " << *file << '\n';
            status = EXIT_UNREADABLE;
            return;
        }
        std::cout << raw_info(raw->in(), *file).dump(2) << '\n';
        status = EXIT_OK;
    });
}

} // namespace cli
