#include "clients/clients.hpp"

#include "clients/guid.hpp"
#include "platform/folderattr.hpp"
#include "platform/folderlock.hpp"
#include "platform/names.hpp"
#include "platform/replacefile.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace clients {

namespace {

const std::string SCAN_MESSAGE = "Busy examining client files...";
const std::string INDEX_NAME = "Clients.index";
const std::string RECORD_NAME = "Client.";
const std::string NEW_RECORD_NAME = "CLIENT.";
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

std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty() || platform::is_separator(folder.back()))
        return folder + std::string(name);
    return folder + "/" + std::string(name);
}

std::string index_path(const suite::FolderSettings& settings) {
    return join(settings.DATAPATH, INDEX_NAME);
}

// One message as one write, so that the debug window logs it as one entry of the error log.
void tell(const std::string& message) { std::cerr << message << '\n'; }

// How long a run waits while another copy of the program changes the client data folder.
constexpr std::chrono::seconds LOCK_PATIENCE{10};

// The writes of one run in the client data folder: a scan with its back-fills and the index, a
// save, a dialog's write. The folder's lock is taken at the first write and held to the end of
// the run, so that a run waits for it once at most however many records it writes. Once it
// could not be had, the run tries no further write, and when the run ends one message names
// what it left unwritten.
class FolderWrites {
  public:
    explicit FolderWrites(std::string datapath) : datapath_(std::move(datapath)) {}
    ~FolderWrites() { tell_unwritten(); }
    FolderWrites(const FolderWrites&) = delete;
    FolderWrites& operator=(const FolderWrites&) = delete;

    // Whether the record of client `id` may be written now; when not, it is noted as unwritten.
    bool may_write_record(const std::string& id) {
        if (locked())
            return true;
        unwritten_records_.push_back(id);
        return false;
    }

    // Whether the index may be written now; when not, it is noted as unwritten.
    bool may_write_index() {
        if (locked())
            return true;
        index_unwritten_ = true;
        return false;
    }

    const std::string& datapath() const { return datapath_; }

    // Why a write of this run was refused: the folder was not locked.
    Result refusal() const {
        return {Outcome::not_written,
                "the client data folder " + datapath_ + " was not locked: " + lock_reason_};
    }

  private:
    // The lock, taken now when the run does not hold it yet and has not failed to take it.
    bool locked() {
        if (lock_ || refused_)
            return lock_ != nullptr;
        lock_ = platform::FolderLock::take(platform::resolve_path(datapath_), LOCK_PATIENCE,
                                           lock_reason_);
        refused_ = lock_ == nullptr;
        if (refused_)
            tell("cannot lock the client data folder " + datapath_ + ": " + lock_reason_);
        return lock_ != nullptr;
    }

    void tell_unwritten() const {
        std::string what;
        if (!unwritten_records_.empty()) {
            what = unwritten_records_.size() == 1 ? "the record of client "
                                                  : "the records of clients ";
            for (std::size_t i = 0; i < unwritten_records_.size(); ++i)
                what += (i == 0 ? "" : ", ") + unwritten_records_[i];
        }
        if (index_unwritten_)
            what += (what.empty() ? "" : " and ") + std::string("the client index");
        if (!what.empty())
            tell("not written, as the client data folder " + datapath_ +
                 " was not locked: " + what);
    }

    std::string datapath_;
    std::unique_ptr<platform::FolderLock> lock_;
    bool refused_ = false;
    std::string lock_reason_;
    std::vector<std::string> unwritten_records_;
    bool index_unwritten_ = false;
};

// The record in its written form replaces the file at `path` in one step. A link in its place is
// followed only within the data folder. A record that the keyed form cannot hold as it is (a
// section or option it would read back as another, a value it would change) is not written, and
// the file stays as it was. The caller holds the data folder's lock.
Result write_record(const std::string& path, const Mapping& record, const std::string& datapath) {
    std::ostringstream text;
    try {
        WriteConfigFD(text, record);
    } catch (const ConfigUnwritable& refused) {
        const std::string why = "cannot write client record " + path + ": " + refused.what();
        tell(why);
        return {Outcome::not_written, why};
    }
    const auto done = platform::replace_file(platform::resolve_path(path), "$$", text.str(), true,
                                             platform::resolve_path(datapath));
    if (done.ok())
        return {};
    const std::string why = "cannot write client record " + path + ": " + done.reason;
    tell(why);
    return {Outcome::not_written, why};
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

struct Backfill {
    Result result;
    bool wrote = false; // the record got a new GUID, so the index on disk is stale
};

// Gives the record at `path` a GUID when it has none, rewriting it in the fresh form. The record
// is read again once the data folder is locked: a GUID another copy of the program gave it in the
// meantime is the one it keeps.
Backfill backfill(const std::string& path, FolderWrites& run) {
    const Result no_clientid{Outcome::no_clientid, "client record " + path + " has no client id"};
    Mapping record = LoadConfig(path);
    if (!record.count("client.clientid"))
        return {no_clientid};
    if (record.count("client.xguid"))
        return {};
    if (!run.may_write_record(record.at("client.clientid")))
        return {run.refusal()};
    record = LoadConfig(path);
    if (!record.count("client.clientid"))
        return {no_clientid};
    if (record.count("client.xguid"))
        return {};
    record["client.xguid"] = *xconvert(getGUID());
    record.erase("__filename"); // the record's own file is replaced, never merged with itself
    Result written = write_record(path, record, run.datapath());
    const bool wrote = written.ok();
    return {std::move(written), wrote};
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

std::optional<std::string> read_bytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Whether some client of `index` is listed without a GUID.
bool lacks_guid(const ClientIndex& index) {
    return std::any_of(index.begin(), index.end(),
                       [](const auto& entry) { return entry.second.xguid == UNKNOWN_GUID; });
}

std::string today_text() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", std::localtime(&now));
    return text;
}

} // namespace

bool is_safe_clientid(std::string_view id) {
    return id.find_first_not_of('.') != std::string_view::npos &&
           id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::optional<ClientRecord> GetClientFile(const std::string& folder) {
    auto record = ReadClientFile(join(folder, RECORD_NAME));
    if (!record || !record->count("client.clientid"))
        return std::nullopt;
    return record;
}

std::optional<ClientRecord> ReadClientFile(const std::string& path) {
    try {
        return LoadConfig(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Result WriteClientFile(ClientRecord& record, const suite::FolderSettings& settings,
                       const std::optional<std::string>& target) {
    record.erase("pcode");
    std::string path;
    if (target) {
        path = *target;
    } else {
        const auto id = value_of(record, "client.clientid");
        if (!id || !is_safe_clientid(*id)) {
            const std::string why = "its client id cannot name a folder";
            tell("client record not written: " + why);
            return {Outcome::no_clientid, why};
        }
        path = join(join(settings.DATAPATH, *id), NEW_RECORD_NAME);
    }
    Mapping content = record;
    if (const auto source = value_of(record, "__filename")) {
        std::error_code ec;
        if (fs::equivalent(platform::resolve_path(*source), platform::resolve_path(path), ec))
            content.erase("__filename"); // rewritten in place: the fresh form, as always
    }
    FolderWrites run(settings.DATAPATH);
    const std::string id = value_of(record, "client.clientid").value_or(path);
    if (!run.may_write_record(id))
        return run.refusal();
    return write_record(path, content, settings.DATAPATH);
}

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
        if (const auto bytes = read_bytes(*path))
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

std::optional<ClientRecord> CreateNewClientEntry(const std::string& id, const std::string& fullname,
                                                 const std::string& dateofbirth,
                                                 const std::string& sex,
                                                 const suite::FolderSettings& settings,
                                                 const std::optional<std::string>& remark) {
    if (!is_safe_clientid(id))
        return std::nullopt;
    const std::string folder = join(settings.DATAPATH, id);
    const fs::path folder_path = platform::resolve_path(folder);
    std::error_code ec; // the folder may exist already
    FolderWrites run(settings.DATAPATH);
    if (!run.may_write_record(id))
        return std::nullopt;
    const bool created = fs::create_directory(folder_path, ec);
    const std::string path = join(folder, NEW_RECORD_NAME);
    if (platform::find_path(path)) {
        tell("client record " + path + " exists already; not replaced");
        return std::nullopt;
    }
    ClientRecord record{
        {"client.clientid", id},
        {"client.fullname", fullname},
        {"client.dateofbirth", dateofbirth},
        {"client.biologicalsex", sex},
        {"client.xguid", *xconvert(getGUID())},
        {"Info.OriginDate", today_text()},
    };
    if (remark)
        record["Info.Remark"] = *remark;
    if (!write_record(path, record, settings.DATAPATH).ok()) {
        // An empty folder left behind would hold no client yet block its id for good.
        if (created)
            fs::remove(folder_path, ec);
        return std::nullopt;
    }
    return record;
}

} // namespace clients
