// The byte form of the client index file "Clients.index": a small stack program of one-byte
// codes, shared with the suite's other programs, which read and write the same file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// One client of the index.
struct IndexEntry {
    std::string clientid; // as written in the record, letter case kept
    std::string fullname;
    std::string xguid;                  // compressed GUID, or "Unknown"
    std::vector<std::string> protocols; // present protocol classes, "SMR", "AT", "EXP" order
    bool operator==(const IndexEntry&) const = default;
};

// Client id -> its entry.
using ClientIndex = std::map<std::string, IndexEntry>;

// The bytes of "Clients.index" for `index`, laid out as the suite's own writer does: the ids and
// protocol codes are stored once in the memo and fetched at every later use. When those fetches
// would make decode_index copy out more than the file's size allows (a protocol code listed
// many times over), every text is written in full instead, so that the index decodes again.
std::string encode_index(const ClientIndex& index);

struct DecodedIndex {
    std::optional<ClientIndex> index; // nothing when the bytes are not a valid index
    std::string error;                // what was wrong, when nothing
};

// Runs the program in `bytes`. Every code of the form is accepted wherever the stack allows it,
// with any memo numbering; unknown codes, underflow, a missing stop, fetches of unset memo numbers
// and results other than a mapping of four-field entries are failures. Memory stays within a
// small multiple of the size of `bytes`.
DecodedIndex decode_index(std::string_view bytes);

} // namespace clients
