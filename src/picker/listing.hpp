// The session listing: a client's recordings grouped by protocol folder, as the tick tree shows
// them and the batch run reads them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picker {

// One line of the listing. The six fields keep the suite's order.
struct SelectionItem {
    int group = 0;       // 1 for a protocol-folder header, 0 for a file entry
    int selected = 0;    // 1 when ticked; only the tick tree changes it
    std::string label;   // the text shown (the tree indents file entries itself)
    std::string path;    // header: the folder; file entry: the file
    int offset = 0;      // position in the listing, from 0
    int canvas_item = 0; // id of the text item the tree drew for this line, 0 before
};

// One shared list: the tree ticks entries in place and the batch run reads the same list.
using Listing = std::vector<SelectionItem>;

// The listing of a client folder: one header per protocol sub-folder (all of them, or only the
// one named `protocol`, compared in upper case), each followed by its dated .RAW and .SUM files
// oldest first. Files that cannot be dated are left out, or listed as "BAD" entries when
// `allowbad` is set. `exclusion` "RAW" leaves out raw recordings, "SUM" summaries.
Listing RawSumFilelist(const std::string& folder,
                       const std::optional<std::string>& protocol = std::nullopt, int allowbad = 0,
                       std::string_view exclusion = {});

// The listing of a client archive (a ZIP of a client folder): groups and member paths relative
// to the members' common prefix, files in member-name order. Empty when the archive cannot be
// opened; members that cannot be read are left out.
Listing ArchiveRawSumFilelist(const std::string& archive);

// Orders the file entries of one folder by label, equal labels keeping their order.
void dtsort(Listing& files);

// The paths of the ticked file entries, in listing order; a ticked group header is no file.
// Empty when no file entry is ticked.
std::vector<std::string> ticked_paths(const Listing& listing);

} // namespace picker
