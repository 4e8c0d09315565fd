// The scan of the client folders, with its GUID back-fills, and the client index it builds.
#include "clients/clients.hpp"

#include "clients/folderwrites.hpp"
#include "clients/recordwrites.hpp"
#include "platform/folderattr.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "platform/replacefile.hpp"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace clients {

namespace {

const std::string SCAN_MESSAGE = "Busy examining client files...";
const std::string INDEX_NAME = "Clients.index";
// What the index lists for a client whose record has no GUID.
const std::string UNKNOWN_GUID = "Unknown";

// Opens the progress display for the life of a scan, also when the scan throws.
class Busy {
  public:
    Busy(Progress* progress, const std::string& message) : progress_(progress) {
        if (progress_)
            progress_->open(message);
    }
    ~Busy() {
        if (progress_)
            progress_->close();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    Progress* progress_;
};

std::string index_path(const suite::FolderSettings& settings) {
    return join(settings.DATAPATH, INDEX_NAME);
}

Result write_index(const ClientIndex& index, FolderWrites& run) {
    if (!run.may_write_index())
        return run.refusal();
    const std::string path = join(run.datapath(), INDEX_NAME);
    const auto done =
        platform::replace_file(platform::resolve_path(path), "WORK", encode_index(index), false,
                               platform::resolve_path(run.datapath()));
    if (done.ok())
        return {};
    const std::string why = "cannot write client index " + path + ": " + done.reason;
    tell(why);
    return {Outcome::not_written, why};
}

// The first write of a run that was not made; later ones were told on std::cerr as well.
void note(Result& first, const Result& result) {
    if (first.ok())
        first = result;
}

// The names in `folder` in byte order, without those that begin with ".".
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = platform::name_text(it->path().filename());
        if (name.front() != '.')
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entry of `names` that `wanted` denotes: its exact spelling, else the first in byte order
// that is the same without regard to letter case.
const std::string* find_name(const std::vector<std::string>& names, std::string_view wanted) {
    const std::string* found = nullptr;
    for (const auto& name : names) {
        if (name == wanted)
            return &name;
        if (!found && platform::same_name(name, wanted))
            found = &name;
    }
    return found;
}

bool has_stages(const fs::path& folder) {
    for (const auto& name : names_in(folder))
        if (platform::name_matches(name, "Stages.*"))
            return true;
    return false;
}

// The protocol classes whose sub-folder holds an entry named "Stages.*".
std::vector<std::string> protocol_classes(const fs::path& folder,
                                          const std::vector<std::string>& names) {
    std::vector<std::string> present;
    for (const auto code : PROTOCOL_CLASSES)
        if (const std::string* sub = find_name(names, code); sub && has_stages(folder / *sub))
            present.emplace_back(code);
    return present;
}

struct Scan {
    ClientIndex index;
    bool backfilled = false; // some record got a GUID, so the index on disk is stale
    Result writes;           // the first record or index write that was not made
};

struct Candidate {
    std::string key; // the folder name lower-cased, the order of the scan
    std::string name;
    fs::path path; // the folder on this system
};

// One line on std::cerr for a client folder a scan leaves out, and why.
void skipped(const std::string& folder, const std::string& why) {
    tell("client folder " + folder + " skipped: " + why);
}

// Whether `path` is a folder; a link that leads to no folder is told as skipped.
bool is_client_folder(const std::string& folder, const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status))
        return true;
    std::error_code link_ec;
    if (fs::is_symlink(fs::symlink_status(path, link_ec)))
        skipped(folder, "its link leads to no folder: " +
                            (ec ? ec.message() : std::string("not a folder")));
    return false;
}

std::vector<Candidate> client_folders(const std::string& folder, std::string_view names,
                                      bool live) {
    const fs::path where = platform::resolve_path(folder);
    std::vector<Candidate> kept;
    for (auto& name : platform::list_folder(folder, names)) {
        if (!is_client_folder(join(folder, name), where / name))
            continue;
        const unsigned bits = platform::folder_attributes(where / name);
        const bool sham = (bits & (platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM)) != 0;
        if (sham != live)
            kept.push_back({platform::fold_case(name), name, where / name});
    }
    std::sort(kept.begin(), kept.end(),
              [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    return kept;
}

// The record at `path`, or nothing with a skip line for `folder` saying why it did not load.
std::optional<ClientRecord> load_record(const std::string& folder, const std::string& path) {
    try {
        return LoadConfig(path);
    } catch (const ConfigFileMissing& missing) {
        skipped(folder, "its client record " + path + " cannot be read: " + missing.reason);
    } catch (const std::exception& error) {
        // The reader names the file and lists each bad line on a line of its own.
        std::string why = error.what();
        std::replace(why.begin(), why.end(), '\n', ' ');
        std::replace(why.begin(), why.end(), '\t', ' ');
        skipped(folder, "its client record does not load: " + why);
    }
    return std::nullopt;
}

// The entry of one client folder, or nothing when the folder holds no client of this scan.
std::optional<IndexEntry> scan_client(const std::string& folder, const Candidate& candidate,
                                      bool live, FolderWrites& run, Scan& scan) {
    // One listing of the client folder finds the record and the protocol sub-folders.
    const auto names = names_in(candidate.path);
    const std::string* record_name = find_name(names, RECORD_NAME);
    if (!record_name) {
        skipped(folder, "it holds no client record");
        return std::nullopt;
    }
    const std::string record_path = join(folder, *record_name);
    const auto record = load_record(folder, record_path);
    if (!record)
        return std::nullopt;
    const auto id = value_of(*record, "client.clientid");
    if (!id) {
        skipped(folder, "its client record has no client id");
        return std::nullopt;
    }
    if (live && platform::fold_case(*id) != candidate.key) {
        skipped(folder, "its client record is that of client '" + *id + "'");
        return std::nullopt;
    }
    if (!is_safe_clientid(*id)) {
        skipped(folder, "its client id '" + *id + "' cannot name a folder");
        return std::nullopt;
    }
    IndexEntry entry{*id, value_of(*record, "client.fullname").value_or(""), UNKNOWN_GUID, {}};
    if (const auto guid = value_of(*record, "client.xguid")) {
        entry.xguid = *guid;
    } else {
        try {
            const Backfill done = backfill(record_path, run);
            scan.backfilled |= done.wrote;
            if (done.result.outcome == Outcome::not_written)
                note(scan.writes, done.result);
        } catch (const std::exception&) {
            // The record changed under the scan; it is listed without a GUID.
        }
        if (const auto again = ReadClientFile(record_path))
            entry.xguid = value_of(*again, "client.xguid").value_or(UNKNOWN_GUID);
    }
    entry.protocols = protocol_classes(candidate.path, names);
    return entry;
}

// One pass over the client folders. Back-fills are noted, never followed by a rebuild here.
Scan scan_folders(Progress* progress, const suite::FolderSettings& settings,
                  const std::optional<std::string>& pattern, bool live, FolderWrites& run) {
    const Busy busy(progress, SCAN_MESSAGE);
    const std::string full = pattern ? *pattern : settings.DATAPATH + "\\*";
    // The folder is everything before the last separator ("." without one, the root folder
    // for "/x*"); the name pattern is the rest.
    const auto split = std::find_if(full.rbegin(), full.rend(), platform::is_separator);
    const auto names_begin = split.base();
    std::string folder(full.begin(), names_begin);
    if (folder.size() > 1)
        folder.pop_back();
    if (folder.empty())
        folder = ".";
    const std::string names(names_begin, full.end());
    Scan scan;
    for (const auto& candidate : client_folders(folder, names, live)) {
        const std::string client_folder = join(folder, candidate.name);
        if (auto entry = scan_client(client_folder, candidate, live, run, scan))
            scan.index[entry->clientid] = std::move(*entry);
    }
    return scan;
}

Scan rebuild_index(Progress* progress, const suite::FolderSettings& settings, FolderWrites& run) {
    Scan scan = scan_folders(progress, settings, std::nullopt, true, run);
    note(scan.writes, write_index(scan.index, run));
    return scan;
}

// Whether some client of `index` is listed without a GUID.
bool lacks_guid(const ClientIndex& index) {
    return std::any_of(index.begin(), index.end(),
                       [](const auto& entry) { return entry.second.xguid == UNKNOWN_GUID; });
}

} // namespace

ClientIndex makeCDlist(Progress* progress, const suite::FolderSettings& settings,
                       const std::optional<std::string>& pattern, bool live) {
    FolderWrites run(settings.DATAPATH);
    Scan scan = scan_folders(progress, settings, pattern, live, run);
    if (scan.backfilled) {
        // The index must list the new GUIDs. A live scan of the whole data folder is the index
        // itself; any other scan needs one more pass.
        if (live && !pattern)
            write_index(scan.index, run);
        else
            rebuild_index(nullptr, settings, run);
    }
    return std::move(scan.index);
}

ClientIndex ShamClientList(Progress* progress, const suite::FolderSettings& settings) {
    return makeCDlist(progress, settings, std::nullopt, false);
}

void NewClientIndexNeeded(Progress* progress, const suite::FolderSettings& settings, bool force) {
    if (force) {
        FolderWrites run(settings.DATAPATH);
        rebuild_index(progress, settings, run);
        return;
    }
    const fs::path path = platform::resolve_path(index_path(settings));
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        fs::remove(path, ec);
}

LoadedIndex _loadCdict(Progress* progress, const suite::FolderSettings& settings) {
    if (const auto path = platform::find_path(index_path(settings)))
        if (const auto bytes = platform::read_whole_file(*path))
            if (auto decoded = decode_index(*bytes); decoded.index && !lacks_guid(*decoded.index))
                return {std::move(*decoded.index), {}};
    // Missing or damaged: rebuilt as if it had never been there. An index that lists a client
    // without a GUID was written after a back-fill failed; the rebuild tries it again.
    FolderWrites run(settings.DATAPATH);
    Scan scan = rebuild_index(progress, settings, run);
    return {std::move(scan.index), std::move(scan.writes)};
}

Result _updateGUIDentry(const std::string& path, const suite::FolderSettings& settings) {
    FolderWrites run(settings.DATAPATH);
    Backfill done = backfill(path, run);
    if (done.wrote)
        rebuild_index(nullptr, settings, run);
    return std::move(done.result);
}

Result UpdateClientGUIDEntry(const std::string& id, const suite::FolderSettings& settings) {
    if (!is_safe_clientid(id))
        return {Outcome::no_record, "client id '" + id + "' cannot name a folder"};
    const std::string path = join(join(settings.DATAPATH, id), NEW_RECORD_NAME);
    if (!platform::find_path(path))
        return {Outcome::no_record, "no client record " + path};
    return _updateGUIDentry(path, settings);
}

} // namespace clients
