// What a write of the client registry came to. Every call that writes a keyed-config file, a
// client record or the client index answers in these words, with the reason in the system's
// words when the write was not made.
#pragma once

#include <string>

namespace clients {

enum class Outcome {
    done,        // written, or there was nothing to write
    no_target,   // nothing names the file: no "__filename" and no new name
    no_record,   // the client has no record file, or its id cannot name a folder
    no_clientid, // the record has no "client.clientid", or one that cannot name a folder
    not_written, // the file could not be written in full, or the data folder not locked; the
                 // file is left as it was
};

struct Result {
    Outcome outcome = Outcome::done;
    std::string reason; // empty when done
    bool ok() const { return outcome == Outcome::done; }
};

} // namespace clients
