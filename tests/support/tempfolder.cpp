/*
 * Gives tests folders and environment settings that are undone by destructors, plus helpers to
 * read, write and list files. TempFolder rests on make_fresh_folder and ScopedEnv on set_env and
 * unset_env, each with a Windows and a POSIX form. SuiteRootFolder differs more: on Windows it
 * creates one fixed folder under a lock flag, elsewhere it combines a TempFolder with a ScopedEnv.
 */
#include "tempfolder.hpp"

#include "platform/text.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <random>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace testsupport {

namespace {

#ifdef _WIN32
// Windows has neither mkdtemp nor setenv: a folder under a random name made only when new, and
// _putenv_s, which removes a variable given the empty text.
fs::path make_fresh_folder() {
    std::random_device random;
    for (;;) {
        fs::path folder = fs::temp_directory_path() / ("tamrel-test-" + std::to_string(random()));
        // create_directory returns false for a folder that exists already, so a name in use leads
        // to another try and is not shared.
        if (fs::create_directory(folder))
            return folder;
    }
}
void set_env(const std::string& name, const char* value) { _putenv_s(name.c_str(), value); }
void unset_env(const std::string& name) { _putenv_s(name.c_str(), ""); }
#else
fs::path make_fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "tamrel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}
void set_env(const std::string& name, const char* value) { setenv(name.c_str(), value, 1); }
void unset_env(const std::string& name) { unsetenv(name.c_str()); }
#endif

} // namespace

TempFolder::TempFolder() : path_(make_fresh_folder()) {}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failures there instead of throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempFolder::operator/(const std::string& relative) const {
    return (path_ / relative).string();
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is copied before the change, since the pointer from getenv may not survive it.
    // A variable that was not set leaves old_ empty and is removed again at the end.
    if (const char* old = std::getenv(name_.c_str()))
        old_ = old;
    if (value)
        set_env(name_, value->c_str());
    else
        unset_env(name_);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        set_env(name_, old_->c_str());
    else
        unset_env(name_);
}

bool suite_root_locked = false;

#ifdef _WIN32
SuiteRootFolder::SuiteRootFolder() : path_("c:/Tamrel") {
    if (!suite_root_locked)
        throw std::runtime_error("this program makes c:/Tamrel without taking the suite_root lock "
                                 "(SUITE_ROOT in tests/CMakeLists.txt)");
    // Throwing from the constructor means the destructor does not run, so a folder that was there
    // before is not deleted.
    if (!fs::create_directory(path_))
        throw std::runtime_error("c:/Tamrel exists already; tests never touch a suite's folder");
}

// Left behind, the fixed folder would fail the next program that makes it rather than this one.
// Windows removes no folder that another program holds open, even only to look into it.
SuiteRootFolder::~SuiteRootFolder() {
    std::error_code failed;
    fs::remove_all(path_, failed);
    if (failed)
        ADD_FAILURE() << "c:/Tamrel is left behind: " << failed.message()
                      << " (does a program that looks into it lack the suite_root lock?)";
}
#else
// The members are built in the order of their declaration: folder_ first, as the other two take
// their path from it. They go in reverse, so the variable is restored before folder_ is destroyed.
SuiteRootFolder::SuiteRootFolder()
    : root_variable_("TAMREL_ROOT", folder_.path().string()), path_(folder_.path()) {}

// The folder is removed here already; the later remove_all in folder_'s destructor then finds
// nothing, which is no error.
SuiteRootFolder::~SuiteRootFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}
#endif

std::string text_file(std::string_view text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n')
            bytes += platform::LINE_END;
        else
            bytes += c;
    }
    return bytes;
}

void write_file(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps the bytes as given. In text mode Windows would turn each line feed into CR
    // LF, doubling the work of text_file.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::optional<std::string> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes the result fit for comparison with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
