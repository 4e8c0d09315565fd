#include "platform/zipreader.hpp"

#include <zip.h>

#include <algorithm>

namespace platform {

std::unique_ptr<ZipReader> ZipReader::open(const std::string& path) {
    int error = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(archive));
}

ZipReader::ZipReader(zip* archive) : archive_(archive) {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name)
            names_.emplace_back(name);
    }
}

ZipReader::~ZipReader() { zip_discard(archive_); }

std::optional<std::string> ZipReader::read(const std::string& name, std::size_t limit) const {
    zip_file_t* member = zip_fopen(archive_, name.c_str(), ZIP_FL_ENC_RAW);
    if (!member)
        return std::nullopt;
    // Read in chunks, so that a small member under a large limit costs only its own size.
    std::string data;
    char chunk[64 * 1024];
    bool failed = false;
    while (data.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - data.size());
        const zip_int64_t got = zip_fread(member, chunk, want);
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(got));
    }
    zip_fclose(member);
    if (failed)
        return std::nullopt;
    return data;
}

} // namespace platform
