// What asking the system to change something came to: done, or why not. Every call of this layer
// that writes, renames or closes answers so, and the reason is the system's own words, ready to
// follow a file's name in a message.
#pragma once

#include <string>

namespace platform {

enum class Outcome {
    done,
    exists, // something already carries the name that was to be created
    failed, // any other refusal or error
};

struct Result {
    Outcome outcome = Outcome::done;
    std::string reason; // empty when done
    bool ok() const { return outcome == Outcome::done; }
};

// A result that is not done, with its reason.
inline Result not_done(Outcome outcome, std::string reason) { return {outcome, std::move(reason)}; }

} // namespace platform
