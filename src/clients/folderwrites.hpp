// The client data folder's lock as the registry's writes take it, and the helpers its files
// share. Only the registry's own files (clients/recordwrites.cpp, clients/clientscan.cpp)
// include this header; the registry's interface is clients/clients.hpp.
#pragma once

#include "clients/outcome.hpp"
#include "platform/folderlock.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// `folder` and `name` joined by "/", unless `folder` is empty or ends in a separator already.
std::string join(const std::string& folder, std::string_view name);

// One message as one write, so that the debug window logs it as one entry of the error log.
void tell(const std::string& message);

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
    bool may_write_record(const std::string& id);

    // Whether the index may be written now; when not, it is noted as unwritten.
    bool may_write_index();

    const std::string& datapath() const { return datapath_; }

    // Why a write of this run was refused: the folder was not locked.
    Result refusal() const;

  private:
    // The lock, taken now when the run does not hold it yet and has not failed to take it.
    bool locked();

    void tell_unwritten() const;

    std::string datapath_;
    std::unique_ptr<platform::FolderLock> lock_;
    bool refused_ = false;
    std::string lock_reason_;
    std::vector<std::string> unwritten_records_;
    bool index_unwritten_ = false;
};

} // namespace clients
