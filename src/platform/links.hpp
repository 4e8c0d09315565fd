// Symbolic links in a shared folder: whoever may write into the folder may plant one, so a
// writer follows a link only where it stays inside that folder. A link an administrator made
// to move a file within the folder keeps working; one that leads out of it never makes the
// program, run by someone else, overwrite that person's files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Where a write to `path` (a name inside `folder`) may go.
struct LinkFollowed {
    // `path` itself when it is no symbolic link; else the file its links finally lead to, when
    // that lies inside `folder` (both compared with every link resolved). Nothing otherwise.
    std::optional<std::filesystem::path> where;
    // Without `where`: what is wrong, as words that follow the file's name: "is a symbolic link
    // to X, outside F" or "is a symbolic link that leads to no file (the system's reason)".
    std::string refusal;
};

LinkFollowed follow_link_within(const std::filesystem::path& path,
                                const std::filesystem::path& folder);

} // namespace platform
