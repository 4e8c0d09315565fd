// Scratch folders, the suite's root folder and environment settings that tidy up after a test;
// files written and read whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / relative, as text.
    std::string operator/(const std::string& relative) const;

  private:
    std::filesystem::path path_;
};

// Sets (or, with nothing, removes) an environment variable and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// The suite's root folder for a test, empty at first and removed with everything in it at the
// end, found through the setting a user has: elsewhere a scratch folder that $TAMREL_ROOT names,
// on Windows the fixed c:/Tamrel itself. There the test throws rather than touch a suite that is
// present already, or when its program does not take CTest's suite_root lock, and a folder that
// cannot be removed fails the test that made it.
class SuiteRootFolder {
  public:
    SuiteRootFolder();
    ~SuiteRootFolder();
    SuiteRootFolder(const SuiteRootFolder&) = delete;
    SuiteRootFolder& operator=(const SuiteRootFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
#ifndef _WIN32
    TempFolder folder_;
    ScopedEnv root_variable_;
#endif
    std::filesystem::path path_;
};

// Set before the tests start in the Windows test programs that take CTest's suite_root lock
// (SUITE_ROOT in tests/CMakeLists.txt): the only ones that may make c:/Tamrel.
extern bool suite_root_locked;

// The bytes of a text file that the program wrote from `text`: its line feeds as CR LF on
// Windows.
std::string text_file(std::string_view text);

// Writes `bytes` to `file`, making its folders first.
void write_file(const std::filesystem::path& file, const std::string& bytes);

// The whole content of `file`, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& file);

// The names of the entries of `folder`, in byte order: what a run left behind there.
std::vector<std::string> names_in(const std::filesystem::path& folder);

} // namespace testsupport
