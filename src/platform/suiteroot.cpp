#include "platform/suiteroot.hpp"

#include "platform/names.hpp"

#include <cstdlib>

namespace platform {

#ifdef _WIN32

std::filesystem::path suite_root() { return "c:/Tamrel"; }

std::string from_install_folder(std::string_view path) { return std::string(path); }

#else

namespace {

constexpr std::string_view INSTALL_FOLDER = "c:/tamrel";

} // namespace

std::filesystem::path suite_root() {
    const char* root = std::getenv("TAMREL_ROOT");
    if (root != nullptr && *root != '\0')
        return root;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / "Tamrel";
}

std::string from_install_folder(std::string_view path) {
    if (path.size() < INSTALL_FOLDER.size())
        return std::string(path);
    for (size_t i = 0; i < INSTALL_FOLDER.size(); ++i) {
        const char want = INSTALL_FOLDER[i];
        const char have = path[i];
        const bool same = want == '/' ? is_separator(have) : fold_case(have) == want;
        if (!same)
            return std::string(path);
    }
    std::string_view rest = path.substr(INSTALL_FOLDER.size());
    if (!rest.empty() && !is_separator(rest.front()))
        return std::string(path); // "C:\TamrelOld" is another folder
    return suite_root().string() + std::string(rest);
}

#endif

} // namespace platform
