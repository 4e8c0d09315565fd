#include "picker/listing.hpp"

#include "platform/names.hpp"
#include "platform/zipreader.hpp"
#include "rawfile/rawlist.hpp"
#include "summary/sumfile.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace picker {

namespace {

// Enough leading bytes of a member to date it: the longer of the two file headers.
constexpr std::size_t DATING_BYTES = 292;

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string base_name(std::string_view path) {
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The extension from the last dot of the base name, in upper case; a name made of a leading dot
// run and the rest has none.
std::string extension(std::string_view path) {
    const std::string name = base_name(path);
    const auto first = name.find_first_not_of('.');
    const auto dot = name.rfind('.');
    if (first == std::string::npos || dot == std::string::npos || dot < first)
        return "";
    return upper(std::string_view(name).substr(dot));
}

// `path` as the paths file may write it: in another letter case, or in the install folder's
// Windows form. The listing keeps that text in its entries' paths.
bool is_folder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(platform::resolve_path(path), error);
}

// A fresh, unticked line; file entries of a folder get their offsets after sorting.
SelectionItem item(int group, std::string label, std::string path, int offset = 0) {
    return SelectionItem{group, 0, std::move(label), std::move(path), offset, 0};
}

int next_offset(const Listing& listing) { return static_cast<int>(listing.size()); }

// The dated file entries of one protocol folder, in listing order (not yet sorted).
Listing folder_files(const std::string& folder, int allowbad, std::string_view exclusion) {
    Listing files;
    for (const std::string& name : platform::list_folder(folder)) {
        const std::string path = folder + "/" + name;
        const std::string ext = extension(name);
        const bool raw = ext == ".RAW" && exclusion != "RAW";
        const bool sum = ext == ".SUM" && exclusion != "SUM";
        if ((!raw && !sum) || is_folder(path))
            continue;
        // rawdate finds the file as the paths file may name it; sumdate takes the path as it is.
        const auto date =
            raw ? rawfile::rawdate(path) : summary::sumdate(platform::resolve_path(path).string());
        if (date)
            files.push_back(item(
                0, *date + (raw ? "  Raw data        (" : "  Summary data (") + name + ")", path));
        else if (allowbad)
            files.push_back(item(0, "BAD     " + path, path));
    }
    return files;
}

std::string common_prefix(const std::vector<std::string>& names) {
    if (names.empty())
        return "";
    std::size_t length = names.front().size();
    for (const std::string& name : names) {
        std::size_t same = 0;
        while (same < length && same < name.size() && name[same] == names.front()[same])
            ++same;
        length = same;
    }
    return names.front().substr(0, length);
}

std::optional<std::string> archive_label(const platform::ZipReader& archive,
                                         const std::string& member, const std::string& relative) {
    const std::string ext = extension(relative);
    if (ext != ".RAW" && ext != ".SUM")
        return std::nullopt;
    const auto head = archive.read(member, DATING_BYTES);
    if (!head)
        return std::nullopt;
    const bool raw = ext == ".RAW";
    const auto date = raw ? rawfile::rawdatefromstring(*head) : summary::sumdatefromstring(*head);
    if (!date || date->empty())
        return std::nullopt;
    return *date + (raw ? "   Raw data         (" : "   Summary data  (") + base_name(relative) +
           ")";
}

} // namespace

void dtsort(Listing& files) {
    std::stable_sort(
        files.begin(), files.end(),
        [](const SelectionItem& a, const SelectionItem& b) { return a.label < b.label; });
}

Listing RawSumFilelist(const std::string& folder, const std::optional<std::string>& protocol,
                       int allowbad, std::string_view exclusion) {
    Listing listing;
    for (const std::string& name : platform::list_folder(folder)) {
        const std::string path = folder + "/" + name;
        if (!is_folder(path) || (protocol && upper(name) != upper(*protocol)))
            continue;
        listing.push_back(item(1, name + "        ", path, next_offset(listing)));
        Listing files = folder_files(path, allowbad, exclusion);
        dtsort(files);
        for (SelectionItem& entry : files) {
            entry.offset = next_offset(listing);
            listing.push_back(std::move(entry));
        }
    }
    return listing;
}

Listing ArchiveRawSumFilelist(const std::string& archive_path) {
    Listing listing;
    const auto archive = platform::ZipReader::open(archive_path);
    if (!archive)
        return listing;
    std::vector<std::string> names = archive->names();
    std::sort(names.begin(), names.end());
    const std::size_t cut = common_prefix(names).size();
    std::string group;
    for (const std::string& member : names) {
        const std::string relative = member.substr(cut);
        if (relative == "client.")
            continue;
        const std::string first = relative.substr(0, relative.find('/'));
        if (first != group) {
            listing.push_back(item(1, first, first, next_offset(listing)));
            group = first;
        }
        if (auto label = archive_label(*archive, member, relative))
            listing.push_back(item(0, std::move(*label), relative, next_offset(listing)));
    }
    return listing;
}

std::vector<std::string> ticked_paths(const Listing& listing) {
    std::vector<std::string> paths;
    for (const SelectionItem& item : listing)
        if (item.selected != 0 && item.group != 1)
            paths.push_back(item.path);
    return paths;
}

} // namespace picker
