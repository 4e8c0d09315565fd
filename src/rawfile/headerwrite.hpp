// What the writers of an existing recording share: a failure's result, and the check of the main
// header read before anything is written over it or copied from it.
#pragma once

#include "rawfile/layout.hpp"
#include "rawfile/writers.hpp"

#include <optional>
#include <string>

namespace rawfile {

// A failure: its outcome and what was wrong.
WriteResult failed(WriteOutcome outcome, std::string reason);

// A header as every writer checks it before it writes: read whole, of type RAWD, in an accepted
// format.
WriteResult check_header(const std::optional<HEADR>& header);

} // namespace rawfile
