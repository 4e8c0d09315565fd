#include "platform/names.hpp"

#include "platform/suiteroot.hpp"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <cctype>
#include <climits>
#include <cwchar>
#endif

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

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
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

namespace {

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

// Adds one name to a path with the system's separator. Not with "/=", which on Windows would
// take a name such as "C:x" for a drive and drop what came before.
void append_name(fs::path& path, std::string_view name) {
    const auto& text = path.native();
    bool joined = text.empty() || text.back() == '/' || text.back() == '\\';
#ifdef _WIN32
    joined = joined || (text.size() == 2 && text[1] == ':'); // "C:x": x in C's current folder
#endif
    if (!joined)
        path += fs::path::preferred_separator;
    path += std::string(name);
}

#ifdef _WIN32

// The root of a path as written, the part no folder is looked up in: a drive ("C:", "C:/"),
// a share ("//server/share/"), a lone leading separator, or nothing.
std::string_view root_part(std::string_view path) {
    std::size_t end = 0;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        end = 2;
    } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        end = 2;
        for (int part = 0; part < 2; ++part) { // the server's name, then the share's
            if (part > 0 && end < path.size())
                ++end;
            while (end < path.size() && !is_separator(path[end]))
                ++end;
        }
    }
    if (end < path.size() && is_separator(path[end]))
        ++end;
    return path.substr(0, end);
}

// The entry of `folder` that `name` denotes, spelled as the file system keeps it. Windows finds
// it without regard to letter case and trailing dots (a folder holds one such entry at most);
// a name with wildcards or a drive's colon denotes none.
std::optional<std::string> match_in_folder(const fs::path& folder, std::string_view name) {
    if (name.find_first_of("*?:") != std::string_view::npos)
        return std::nullopt;
    fs::path where = folder;
    append_name(where, name);
    WIN32_FIND_DATAW entry;
    const HANDLE found = FindFirstFileW(where.c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(found);
    return name_text(entry.cFileName);
}

#else

// A leading separator, "\" included, is the root of the file system.
std::string_view root_part(std::string_view path) {
    return (!path.empty() && is_separator(path.front())) ? "/" : "";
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
        std::string candidate = name_text(it->path().filename());
        if (same_name(candidate, name) && (!best || candidate < *best))
            best = std::move(candidate);
    }
    return best;
}

#endif

} // namespace

fs::path resolve_path(std::string_view written) {
    const std::string path = from_install_folder(written);
    const std::string_view root = root_part(path);
    fs::path current = std::string(root);
    bool still_existing = true;
    for (std::string_view part : split_path(std::string_view(path).substr(root.size()))) {
        if (part == ".")
            continue;
        if (part == "..") {
            append_name(current, "..");
            continue;
        }
        if (still_existing) {
            const auto found = match_in_folder(current.empty() ? "." : current, part);
            if (found) {
                append_name(current, *found);
                continue;
            }
            still_existing = false;
        }
        append_name(current, without_trailing_dots(part));
    }
    return current.empty() ? fs::path(".") : current;
}

std::optional<fs::path> find_path(std::string_view path) {
    fs::path resolved = resolve_path(path);
    if (!entry_exists(resolved))
        return std::nullopt;
    return resolved;
}

#ifdef _WIN32

// A name the C library cannot write as narrow text cannot be named by narrow text either; it
// keeps the UTF-8 form.
std::string name_text(const fs::path& name) {
    std::string text;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const wchar_t c : name.native()) {
        const std::size_t length = std::wcrtomb(bytes, c, &state);
        if (length == static_cast<std::size_t>(-1))
            return name.string();
        text.append(bytes, length);
    }
    return text;
}

#else

std::string name_text(const fs::path& name) { return name.string(); }

#endif

std::vector<std::string> list_folder(std::string_view folder, std::string_view pattern) {
    std::vector<std::string> names;
    const auto where = find_path(folder);
    if (!where)
        return names;
    std::error_code ec;
    for (fs::directory_iterator it(*where, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = name_text(it->path().filename());
        if (!name.empty() && name.front() != '.' && name_matches(name, pattern))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
