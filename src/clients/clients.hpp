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
// new content replaces the target in one step. When nothing was written (no or unsafe client id,
// or the file could not be written in full) the reason goes to std::cerr.
enum ClientWrite {
    CLIENT_WRITTEN = 0,
    CLIENT_NOT_WRITTEN = 1,
};
ClientWrite WriteClientFile(ClientRecord& record, const suite::FolderSettings& settings,
                            const std::optional<std::string>& target = std::nullopt);

// Scans the client folders matching `pattern` (a folder followed by a name pattern ending in
// "*"; by default every folder of DATAPATH). A live scan lists the clients whose folders are not
// hidden or system folders and whose id matches the folder name in any letter case; a sham scan
// lists only the hidden or system ones. Records without a GUID get one; after such back-fills the
// index is rebuilt once. Folders without a loadable record are left out silently; a client whose
// id cannot name a folder is left out with a line on std::cerr.
ClientIndex makeCDlist(Progress* progress, const suite::FolderSettings& settings,
                       const std::optional<std::string>& pattern = std::nullopt, bool live = true);

// The sham clients of DATAPATH.
ClientIndex ShamClientList(Progress* progress, const suite::FolderSettings& settings);

// With `force`, rebuilds "Clients.index" from a live scan; otherwise deletes it so that the next
// load rebuilds it. A failure to write leaves the old index and is told on std::cerr.
void NewClientIndexNeeded(Progress* progress, const suite::FolderSettings& settings, bool force);

// The client index: "Clients.index" decoded, or, when it is missing or cannot be read or decoded,
// a live scan that is also written as the new index.
ClientIndex _loadCdict(Progress* progress, const suite::FolderSettings& settings);

// _loadCdict(), also telling whether every record and index write it needed was made.
struct LoadedIndex {
    ClientIndex index;
    bool all_written = true;
};
LoadedIndex load_client_index(Progress* progress, const suite::FolderSettings& settings);

// The outcome of a GUID back-fill.
enum GuidUpdate {
    GUID_PRESENT = 0,     // it has a GUID now: rewritten with a new one, or it had one
    GUID_NO_RECORD = 1,   // no record file, or the id cannot name a folder
    GUID_NO_CLIENTID = 2, // the record has no "client.clientid"
    GUID_NOT_WRITTEN = 3, // the record could not be rewritten; it is left as it was
};

// GUID back-fill of the record at `path`; after a rewrite the index is rebuilt. The reason a
// rewrite failed goes to std::cerr. A record that fails to load throws as LoadConfig does.
GuidUpdate _updateGUIDentry(const std::string& path, const suite::FolderSettings& settings);

// GUID back-fill of the client `id` of DATAPATH: GUID_NO_RECORD when it has no record file (or
// the id cannot name a folder), else as _updateGUIDentry.
GuidUpdate UpdateClientGUIDEntry(const std::string& id, const suite::FolderSettings& settings);

// Creates the client's folder in DATAPATH and its record, with a new GUID and today's date as
// "Info.OriginDate". Nothing when the id cannot name a folder, the folder already holds a record,
// or the record cannot be written (a folder made by this call is then removed again).
std::optional<ClientRecord> CreateNewClientEntry(const std::string& id, const std::string& fullname,
                                                 const std::string& dateofbirth,
                                                 const std::string& sex,
                                                 const suite::FolderSettings& settings,
                                                 const std::optional<std::string>& remark = {});

} // namespace clients
