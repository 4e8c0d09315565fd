// The lock policy of one run of the registry's writes in the client data folder.
#include "clients/folderwrites.hpp"

#include "platform/names.hpp"

#include <chrono>
#include <iostream>

namespace clients {

namespace {

// How long a run waits while another copy of the program changes the client data folder.
constexpr std::chrono::seconds LOCK_PATIENCE{10};

} // namespace

std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty() || platform::is_separator(folder.back()))
        return folder + std::string(name);
    return folder + "/" + std::string(name);
}

void tell(const std::string& message) { std::cerr << message << '\n'; }

bool FolderWrites::may_write_record(const std::string& id) {
    if (locked())
        return true;
    unwritten_records_.push_back(id);
    return false;
}

bool FolderWrites::may_write_index() {
    if (locked())
        return true;
    index_unwritten_ = true;
    return false;
}

Result FolderWrites::refusal() const {
    return {Outcome::not_written,
            "the client data folder " + datapath_ + " was not locked: " + lock_reason_};
}

bool FolderWrites::locked() {
    if (lock_ || refused_)
        return lock_ != nullptr;
    lock_ =
        platform::FolderLock::take(platform::resolve_path(datapath_), LOCK_PATIENCE, lock_reason_);
    refused_ = lock_ == nullptr;
    if (refused_)
        tell("cannot lock the client data folder " + datapath_ + ": " + lock_reason_);
    return lock_ != nullptr;
}

void FolderWrites::tell_unwritten() const {
    std::string what;
    if (!unwritten_records_.empty()) {
        what = unwritten_records_.size() == 1 ? "the record of client " : "the records of clients ";
        for (std::size_t i = 0; i < unwritten_records_.size(); ++i)
            what += (i == 0 ? "" : ", ") + unwritten_records_[i];
    }
    if (index_unwritten_)
        what += (what.empty() ? "" : " and ") + std::string("the client index");
    if (!what.empty())
        tell("not written, as the client data folder " + datapath_ + " was not locked: " + what);
}

} // namespace clients
