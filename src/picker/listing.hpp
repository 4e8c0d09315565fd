// The session listing: a client's recordings grouped by protocol folder, as the tick tree shows
// them and the batch run reads them back.
#pragma once

#include <string>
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

} // namespace picker
