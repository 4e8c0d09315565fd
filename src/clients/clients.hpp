// The client data folder: one folder per client holding its record file "CLIENT." and one
// sub-folder per protocol class, and the client index "Clients.index" that lists them all.
//
// Every call below that writes there holds the folder's lock (platform::FolderLock) while it
// does: taken once, at the call's first write, and waited for 10 seconds at most in all. When
// it cannot be had, the call writes nothing more and says on std::cerr why, and which clients it
// left unwritten. A record or index in the folder that is a symbolic link is written where the
// link leads only when that lies inside the folder. Each message is one write of one line.
#pragma once

#include "clients/IniAid.hpp"
#include "clients/indexform.hpp"
#include "clients/outcome.hpp"
#include "suite/settings.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace clients {

// A client record: the keyed mapping of one record file, with "client.clientid",
// "client.fullname", "client.xguid" and "__filename".
using ClientRecord = Mapping;

// Shows that long work is under way (the GUI passes a busy box). Opened with a message before a
// folder scan and closed after it.
class Progress {
  public:
    virtual ~Progress() = default;
    virtual void open(const std::string& message) = 0;
    virtual void close() = 0;
};

// The protocol classes, in the order an index entry lists them.
inline constexpr std::string_view PROTOCOL_CLASSES[] = {"SMR", "AT", "EXP"};

// Whether a client id can name a folder inside the data folder: one path component, not empty,
// not made of dots only, without "/", "\", ":" (a drive prefix) or NUL. Other ids never build a
// path.
bool is_safe_clientid(std::string_view id);

// The record of the client folder `folder`, or nothing when it fails to load or has no
// "client.clientid".
std::optional<ClientRecord> GetClientFile(const std::string& folder);

// The record at `path`, or nothing on any load failure.
std::optional<ClientRecord> ReadClientFile(const std::string& path);

// Rewrites a client's record file: "CLIENT." in the folder of its "client.clientid" in DATAPATH,
// or `target`. "pcode" is removed from `record` itself. Rewriting the file the record was loaded
// from gives the fresh form; writing elsewhere merges with the file named by "__filename". The
// new content replaces the target in one step. When nothing was written the outcome is
// `no_clientid` (no or unsafe client id) or `not_written`, and the reason also goes to std::cerr.
Result WriteClientFile(ClientRecord& record, const suite::FolderSettings& settings,
                       const std::optional<std::string>& target = std::nullopt);

// Scans the client folders matching `pattern` (a folder followed by a name pattern ending in
// "*"; by default every folder of DATAPATH). A live scan lists the clients whose folders are not
// hidden or system folders and whose id matches the folder name in any letter case; a sham scan
// lists only the hidden or system ones. Records without a GUID get one; after such back-fills the
// index is rebuilt once. Every client folder the scan leaves out (no loadable record, no client
// id, another client's record, an id that cannot name a folder, a link to no folder) is told on
// std::cerr with the reason.
ClientIndex makeCDlist(Progress* progress, const suite::FolderSettings& settings,
                       const std::optional<std::string>& pattern = std::nullopt, bool live = true);

// The sham clients of DATAPATH.
ClientIndex ShamClientList(Progress* progress, const suite::FolderSettings& settings);

// With `force`, rebuilds "Clients.index" from a live scan; otherwise deletes it so that the next
// load rebuilds it. A failure to write leaves the old index and is told on std::cerr.
void NewClientIndexNeeded(Progress* progress, const suite::FolderSettings& settings, bool force);

// The client index, and whether every record and index write the load needed was made
// (`not_written` with the first failure's reason; each one is also told on std::cerr).
struct LoadedIndex {
    ClientIndex index;
    Result writes;
};

// The client index: "Clients.index" decoded, or, when it is missing or cannot be read or decoded,
// a live scan that is also written as the new index.
LoadedIndex _loadCdict(Progress* progress, const suite::FolderSettings& settings);

// GUID back-fill of the record at `path`: `done` when it has a GUID now (rewritten with a new
// one, after which the index is rebuilt, or it had one), `no_clientid` when the record has no
// "client.clientid", `not_written` when it could not be rewritten (it is left as it was; the
// reason also goes to std::cerr). A record that fails to load throws as LoadConfig does.
Result _updateGUIDentry(const std::string& path, const suite::FolderSettings& settings);

// GUID back-fill of the client `id` of DATAPATH: `no_record` when it has no record file (or the
// id cannot name a folder), else as _updateGUIDentry.
Result UpdateClientGUIDEntry(const std::string& id, const suite::FolderSettings& settings);

// Creates the client's folder in DATAPATH and its record, with a new GUID and today's date as
// "Info.OriginDate". Nothing when the id cannot name a folder, the folder already holds a record,
// or the record cannot be written (a folder made by this call is then removed again).
std::optional<ClientRecord> CreateNewClientEntry(const std::string& id, const std::string& fullname,
                                                 const std::string& dateofbirth,
                                                 const std::string& sex,
                                                 const suite::FolderSettings& settings,
                                                 const std::optional<std::string>& remark = {});

} // namespace clients
