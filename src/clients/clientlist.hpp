// The lines of the client selection list and the display names that can hide a client's name.
#pragma once

#include "clients/clients.hpp"
#include "suite/settings.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// The display mode the list uses when the settings name none: full names.
inline constexpr std::string_view DEFAULT_DISPLAY_MODE = "All";

// The display name of `fullname` under `mode`, chosen by the mode's first character: "A" the
// name as stored, "G" the compressed GUID, "F" the first word whole and every further word
// masked, anything else every word masked. A masked word keeps its first character and shows
// one "*" for each further one; runs of spaces become one space.
std::string HIPAAstring(std::string_view fullname, std::string_view xguid, std::string_view mode);

// The display name of a record's "client.fullname" with its "client.xguid" ("UnknownGuid" when it
// has none); empty when the record has no full name.
std::string HIPAA(const ClientRecord& record, std::string_view mode);

// Compares two texts without regard to letter case (byte order of the lower-cased texts):
// -1, 0 or 1.
int _igsort(std::string_view a, std::string_view b);

// A plain list line: the id padded to 32 characters, one space, the display name.
std::string _makecname(std::string_view clientid, std::string_view name);

// A protocol-mode line: the first three characters of the protocol class code padded to five,
// then the plain line.
std::string _makecline(std::string_view protocol, std::string_view clientid, std::string_view name);

// The client list lines in display order (ids by _igsort). The clients come from a scan of
// `pattern` when given (a sham scan with `shamselect`), from a sham scan of DATAPATH with
// `shamselect` alone, else from the client index. In protocol mode (`protoflag` not 0) a client
// gives one line per protocol class it has, "SMR", "AT", "EXP" in that order, and none without.
std::vector<std::string> makeClist(Progress* progress, int protoflag,
                                   const suite::FolderSettings& settings,
                                   const std::optional<std::string>& pattern = std::nullopt,
                                   int shamselect = 0,
                                   std::string_view mode = DEFAULT_DISPLAY_MODE);

} // namespace clients
