// A client's record file as the registry writes it: shared by the calls that write or create a
// record (clients/recordwrites.cpp) and the folder scan, whose back-fills give records a GUID.
// Only the registry's own files include this header.
#pragma once

#include "clients/folderwrites.hpp"
#include "clients/outcome.hpp"

#include <string>

namespace clients {

// The record file of a client folder: found under this name in any letter case, and written
// under the second when made anew.
inline const std::string RECORD_NAME = "Client.";
inline const std::string NEW_RECORD_NAME = "CLIENT.";

struct Backfill {
    Result result;
    bool wrote = false; // the record got a new GUID, so the index on disk is stale
};

// Gives the record at `path` a GUID when it has none, rewriting it in the fresh form. The record
// is read again once the data folder is locked: a GUID another copy of the program gave it in the
// meantime is the one it keeps.
Backfill backfill(const std::string& path, FolderWrites& run);

} // namespace clients
