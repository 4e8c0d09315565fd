// Scratch folders and environment settings that tidy up after a test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

// Writes `bytes` to `file`, making its folders first.
void write_file(const std::filesystem::path& file, const std::string& bytes);

// The whole content of `file`, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& file);

} // namespace testsupport
