// Builds client data folders as the suite lays them out: one folder per client with its record
// file and protocol-class sub-folders. Shared by the demo-suite writer, the tests and the
// benchmarks.
#pragma once

#include "platform/outcome.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace synth {

struct ClientFolder {
    std::string folder;                       // the folder's name inside the data folder
    std::optional<std::string> clientid;      // client.clientid; none leaves the key out
    std::optional<std::string> fullname;      // client.fullname
    std::optional<std::string> xguid;         // client.xguid
    std::vector<std::string> protocols;       // sub-folders that get a "Stages." file
    std::vector<std::string> empty_protocols; // sub-folders without one
    unsigned attributes = 0;                  // hidden (2) and system (4) bits of the folder
    std::string extra;                        // further record text, appended as it is
};

// A client with id, folder, name and GUID all given.
ClientFolder client(const std::string& id, const std::string& fullname,
                    const std::string& xguid = "", std::vector<std::string> protocols = {});

// The text of the client's record file: a "[client]" section with the keys given, then `extra`.
std::string client_record_text(const ClientFolder& client);

// Writes the client's folder, record file "CLIENT" and sub-folders into `datapath`. Failed, with
// the system's reason, when the folder's attribute bits cannot be kept on this file system.
platform::Result write_client_folder(const std::filesystem::path& datapath,
                                     const ClientFolder& client);

} // namespace synth
