// The annotation signal of an EDF+ file, record by record, read from the file's bytes: which
// record holds which annotation, which EDFlib's reader does not tell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One TAL: its onset and duration as written, and its texts.
struct RecordTal {
    std::string onset; // "+12.5"
    std::optional<std::string> duration;
    std::vector<std::string> texts;
};

// Per data record, its TALs in order (the first the time-keeping entry, whose one text is
// empty). Nothing when the header cannot be walked, there is no "EDF Annotations" signal, or a
// record's annotation bytes do not parse as TALs.
std::optional<std::vector<std::vector<RecordTal>>> record_tals(const std::string& path);

} // namespace testsupport
