// Reading members of ZIP archives (client archives): names, and a member's leading bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace platform {

class ZipReader {
  public:
    // Opens `path` read-only; nullptr when it is missing or not a readable ZIP archive.
    static std::unique_ptr<ZipReader> open(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The member names in archive order.
    const std::vector<std::string>& names() const { return names_; }

    // At most `limit` leading bytes of the member called `name`, so that a member claiming to
    // be huge costs no more than `limit`. Nothing when it is missing or cannot be read.
    std::optional<std::string> read(const std::string& name, std::size_t limit) const;

  private:
    explicit ZipReader(zip* archive);

    zip* archive_;
    std::vector<std::string> names_;
};

} // namespace platform
