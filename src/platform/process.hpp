// What a program of the suite sets up at its start and checks at its end.
#pragma once

#include "platform/outcome.hpp"

namespace platform {

// A write past the file-size limit of the process (`ulimit -f`) fails with EFBIG instead of
// ending the process at once, so that the writer can remove its temporary file and say why.
void fail_writes_past_size_limit();

// Closes the process's standard output, whose stream is flushed already: a file server may tell
// of a failed write only then. Nothing may be written to standard output afterwards.
Result close_standard_output();

} // namespace platform
