#include "platform/names.hpp"

#include "platform/suiteroot.hpp"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string_view without_trailing_dots(std::string_view name) {
    if (name == "." || name == "..")
        return name;
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return name;
}

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The entry of `folder` that `name` denotes: its exact spelling when that exists, else the
// first name in byte order that is the same without regard to letter case.
std::optional<std::string> match_in_folder(const fs::path& folder, std::string_view name) {
    const std::string exact(without_trailing_dots(name));
    if (entry_exists(folder / exact))
        return exact;
    std::optional<std::string> best;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (same_name(candidate, name) && (!best || candidate < *best))
            best = std::move(candidate);
    }
    return best;
}

} // namespace

bool is_separator(char c) { return c == '/' || c == '\\'; }

char fold_case(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string fold_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = fold_case(c);
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    a = without_trailing_dots(a);
    b = without_trailing_dots(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return fold_case(x) == fold_case(y);
           });
}

bool name_matches(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match: remember the last "*" and retry from one character further on.
    size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || fold_case(pattern[p]) == fold_case(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

#ifdef _WIN32

// The Windows file system already compares names without regard to case and drops trailing dots.
fs::path resolve_path(std::string_view path) { return fs::path(std::string(path)); }

#else

fs::path resolve_path(std::string_view written) {
    const std::string path = from_install_folder(written);
    fs::path current = (!path.empty() && is_separator(path.front())) ? "/" : "";
    bool still_existing = true;
    for (std::string_view part : split_path(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            current /= "..";
            continue;
        }
        if (still_existing) {
            const auto found = match_in_folder(current.empty() ? "." : current, part);
            if (found) {
                current /= *found;
                continue;
            }
            still_existing = false;
        }
        current /= std::string(without_trailing_dots(part));
    }
    return current.empty() ? fs::path(".") : current;
}

#endif

std::optional<fs::path> find_path(std::string_view path) {
    fs::path resolved = resolve_path(path);
    if (!entry_exists(resolved))
        return std::nullopt;
    return resolved;
}

std::vector<std::string> list_folder(std::string_view folder, std::string_view pattern) {
    std::vector<std::string> names;
    const auto where = find_path(folder);
    if (!where)
        return names;
    std::error_code ec;
    for (fs::directory_iterator it(*where, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.' && name_matches(name, pattern))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
