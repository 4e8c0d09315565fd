// What a program of the suite sets up at its start and checks at its end.
#pragma once

#include "platform/outcome.hpp"

namespace platform {

// A write past the file-size limit of the process (`ulimit -f`) fails with EFBIG instead of
// ending the process at once, so that the writer can remove its temporary file and say why.
void fail_writes_past_size_limit();

// Memory freed by the program stays with the process, up to 1 MiB, instead of going back to the
// system at once: a batch frees the same buffers after every file and takes them again for the
// next, and each return to the system costs page faults the next time (on several threads at
// once, contended ones). Where the C library offers no such setting, nothing changes.
void keep_freed_memory();

// Numbers are written in the C library's own form, with the point, whatever the user's locale:
// the report, the saved files and the charts' texts are then those of tamrel-avg in every locale.
// Qt sets the C library's locale from the environment when the application object is made (on
// Unix), after which snprintf would print "11,0" under a decimal-comma locale; the GUI programs
// call this right after making it, before they start threads of their own. The other categories
// (letter case, messages) stay the user's.
void use_c_numbers();

// Closes the process's standard output, whose stream is flushed already: a file server may tell
// of a failed write only then. Nothing may be written to standard output afterwards.
Result close_standard_output();

} // namespace platform
