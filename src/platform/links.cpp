#include "platform/links.hpp"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Whether `inner` names an entry below `folder`; both are resolved paths.
bool lies_inside(const fs::path& inner, const fs::path& folder) {
    const auto [f, i] = std::mismatch(folder.begin(), folder.end(), inner.begin(), inner.end());
    return f == folder.end() && i != inner.end();
}

} // namespace

LinkFollowed follow_link_within(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
        return {path, {}};
    const fs::path target = fs::canonical(path, ec);
    if (ec)
        return {std::nullopt, "is a symbolic link that leads to no file (" + ec.message() + ")"};
    const fs::path inside = fs::canonical(folder, ec);
    if (ec || !lies_inside(target, inside))
        return {std::nullopt,
                "is a symbolic link to " + target.string() + ", outside " + folder.string()};
    return {target, {}};
}

} // namespace platform
