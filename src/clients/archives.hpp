// Clients archived by the suite: one ZIP file per client in the archives folder, holding the
// client's folder with its record.
#pragma once

#include "clients/clients.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// A record member bigger than this is no client record: the archive is left out.
inline constexpr std::size_t ARCHIVED_RECORD_LIMIT = 1 << 20;

// The record of the archive at `path` ("abc.zip"): the text of the first non-empty member of
// "abc/client.", "abc/CLIENT.", "abc/client", "abc/CLIENT". Nothing when the file is no readable
// ZIP archive, no such member has text, or it is over ARCHIVED_RECORD_LIMIT.
std::optional<std::string> archived_record_text(const std::string& path);

// The list lines of the archived clients of `folder` ("*.zip" in any letter case), one per
// archive with a record that parses and has a "client.clientid": the id padded to 32
// characters, two spaces and the display name under `mode`; sorted without regard to letter
// case. Archives without such a record are left out silently.
std::vector<std::string> archive_client_lines(Progress* progress, const std::string& folder,
                                              std::string_view mode);

} // namespace clients
