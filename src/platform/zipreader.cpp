#include "platform/zipreader.hpp"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#ifdef _WIN32
#include <filesystem>
#else
#include <dlfcn.h>
#endif

namespace platform {

namespace {

// The functions of the ZIP library that the reader calls.
struct ZipLibrary {
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_get_name) get_name = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_fopen) fopen = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
};

#ifdef _WIN32

// Linked in: the Windows programs are built with the library inside them.
std::optional<ZipLibrary> load_zip_library() {
    return ZipLibrary{&::zip_open,  &::zip_get_num_entries, &::zip_get_name, &::zip_discard,
                      &::zip_fopen, &::zip_fread,           &::zip_fclose};
}

// The library takes UTF-8 file names on Windows; the program's paths are narrow text as
// std::filesystem reads it.
std::string library_path(const std::string& path) {
    const std::u8string utf8 = std::filesystem::path(path).u8string();
    return std::string(utf8.begin(), utf8.end());
}

#else

// The ZIP library is loaded on the first archive opened, not at start: most runs read no archive,
// and the library pulls compression and crypto libraries into every process that links it.
template <typename Function> bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<ZipLibrary> load_zip_library() {
    void* library = dlopen(TAMREL_ZIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ZipLibrary zip;
    if (library && bind(library, "zip_open", zip.open) &&
        bind(library, "zip_get_num_entries", zip.get_num_entries) &&
        bind(library, "zip_get_name", zip.get_name) && bind(library, "zip_discard", zip.discard) &&
        bind(library, "zip_fopen", zip.fopen) && bind(library, "zip_fread", zip.fread) &&
        bind(library, "zip_fclose", zip.fclose))
        return zip;
    // Said once, on standard error: without the library no archive can be read.
    const char* error = dlerror();
    std::cerr << "cannot load the ZIP library " << TAMREL_ZIP_LIBRARY << ": "
              << (error ? error : "unknown error") << '\n';
    return std::nullopt;
}

std::string library_path(const std::string& path) { return path; }

#endif

// Loaded once per process; thread-safe by the rules of local statics.
const ZipLibrary* zip_library() {
    static const std::optional<ZipLibrary> library = load_zip_library();
    return library ? &*library : nullptr;
}

} // namespace

std::unique_ptr<ZipReader> ZipReader::open(const std::string& path) {
    // The library opens whatever the name denotes, and a FIFO would block it for ever.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    const ZipLibrary* lib = zip_library();
    if (!lib)
        return nullptr;
    int error = 0;
    zip* archive = lib->open(library_path(path).c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(archive));
}

ZipReader::ZipReader(zip* archive) : archive_(archive) {
    const ZipLibrary& lib = *zip_library();
    const zip_int64_t count = lib.get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = lib.get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name)
            names_.emplace_back(name);
    }
}

ZipReader::~ZipReader() { zip_library()->discard(archive_); }

std::optional<std::string> ZipReader::read(const std::string& name, std::size_t limit) const {
    const ZipLibrary& lib = *zip_library();
    zip_file_t* member = lib.fopen(archive_, name.c_str(), ZIP_FL_ENC_RAW);
    if (!member)
        return std::nullopt;
    // Read in chunks, so that a small member under a large limit costs only its own size.
    std::string data;
    char chunk[64 * 1024];
    bool failed = false;
    while (data.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - data.size());
        const zip_int64_t got = lib.fread(member, chunk, want);
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(got));
    }
    lib.fclose(member);
    if (failed)
        return std::nullopt;
    return data;
}

} // namespace platform
