// File and folder names as the suite's Windows file system treats them: letter case does not
// matter, "/" and "\" both separate, trailing dots are not part of a name, and "*" listings leave
// out names that begin with a dot.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether a character separates path components: "/" and "\" both do, on every system.
bool is_separator(char c);

// ASCII letters to lower case; every other byte unchanged.
char fold_case(char c);

// The text with its ASCII letters in lower case.
std::string fold_case(std::string_view text);

// Whether two single names denote the same entry: equal without regard to ASCII letter case,
// after trailing dots are dropped ("CLIENT." and "Client" are the same name).
bool same_name(std::string_view a, std::string_view b);

// Whether a name matches a pattern with "*" (any run) and "?" (one character), without regard
// to letter case.
bool name_matches(std::string_view name, std::string_view pattern);

// The path on this system for a path as the suite writes it. Each component that exists is found
// without regard to letter case (the exact spelling first, else the first match in byte order);
// from the first component that does not exist on, the rest is kept as written, less trailing
// dots. Either separator is accepted; install-folder paths are mapped (see suiteroot.hpp).
std::filesystem::path resolve_path(std::string_view path);

// resolve_path() when the entry exists, else nothing.
std::optional<std::filesystem::path> find_path(std::string_view path);

// The text of a name that the file system gave (a folder's entry), such that the text names that
// entry again. Elsewhere its bytes; on Windows, where std::filesystem turns narrow text into a
// name by the C library's conversion yet gives UTF-8 back, that conversion undone.
std::string name_text(const std::filesystem::path& name);

// The names in a folder that match a "*" pattern, in byte order, leaving out names that begin
// with "."; an empty list when the folder cannot be read.
std::vector<std::string> list_folder(std::string_view folder, std::string_view pattern = "*");

} // namespace platform
