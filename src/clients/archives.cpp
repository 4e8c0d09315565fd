#include "clients/archives.hpp"

#include "clients/clientlist.hpp"
#include "platform/names.hpp"
#include "platform/zipreader.hpp"

#include <algorithm>
#include <filesystem>

namespace clients {

namespace {

constexpr const char* RECORD_MEMBERS[] = {"client.", "CLIENT.", "client", "CLIENT"};

// The archive's file name without its last four characters (".zip").
std::string archived_folder(const std::string& path) {
    const std::string name = platform::name_text(std::filesystem::path(path).filename());
    return name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
}

// The client list's line with one more space before the name.
std::string archive_line(std::string_view clientid, std::string_view name) {
    std::string spaced(1, ' ');
    spaced += name;
    return _makecname(clientid, spaced);
}

} // namespace

std::optional<std::string> archived_record_text(const std::string& path) {
    const auto archive = platform::ZipReader::open(path);
    if (!archive)
        return std::nullopt;
    const std::string folder = archived_folder(path);
    for (const char* member : RECORD_MEMBERS) {
        // One byte over the limit tells an oversized member from one that just fits.
        const auto text = archive->read(folder + "/" + member, ARCHIVED_RECORD_LIMIT + 1);
        if (!text || text->empty())
            continue;
        if (text->size() > ARCHIVED_RECORD_LIMIT)
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::vector<std::string> archive_client_lines(Progress* progress, const std::string& folder,
                                              std::string_view mode) {
    if (progress)
        progress->open("Busy examining client files...");
    const std::filesystem::path where = platform::resolve_path(folder);
    std::vector<std::string> lines;
    for (const auto& name : platform::list_folder(folder, "*.zip")) {
        const auto text = archived_record_text((where / name).string());
        if (!text)
            continue;
        ClientRecord record;
        try {
            record = LoadConfigString(*text);
        } catch (const std::exception&) {
            continue; // a damaged record leaves its archive out, not the list
        }
        const auto id = record.find("client.clientid");
        if (id == record.end())
            continue;
        lines.push_back(archive_line(id->second, HIPAA(record, mode)));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return _igsort(a, b) < 0; });
    if (progress)
        progress->close();
    return lines;
}

} // namespace clients
