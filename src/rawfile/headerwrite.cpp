// The header rewrite: the client fields of a recording's main header replaced in place, and the
// header check that every writer of an existing recording makes first.
#include "rawfile/headerwrite.hpp"

#include "platform/names.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace rawfile {

WriteResult failed(WriteOutcome outcome, std::string reason) {
    return WriteResult{outcome, std::move(reason)};
}

// The missing header is tested first because the later tests read through the optional. A file
// that is neither RAWD nor in an accepted format is reported as not_rawd.
WriteResult check_header(const std::optional<HEADR>& header) {
    if (!header)
        return failed(WriteOutcome::bad_header, "the file ends inside its header");
    if (header->filetype != "RAWD")
        return failed(WriteOutcome::not_rawd, "its file type is not RAWD");
    if (!valid_format(header->formatcode))
        return failed(WriteOutcome::bad_format,
                      "format " + std::to_string(header->formatcode) + " is not accepted");
    return {};
}

namespace {

// Opens `path` for update and reads its main header, checking what every writer needs.
struct Opened {
    // The header is filled in only when the result is ok; otherwise it keeps its defaults.
    std::fstream file;
    HEADR header;
    WriteResult result;
};

Opened open_checked(std::string_view path, std::ios::openmode mode) {
    Opened o;
    // Cleared so that a failed open is not explained by an error number left from an earlier call.
    errno = 0;
    o.file.open(platform::resolve_path(path), mode | std::ios::binary);
    if (!o.file) {
        o.result = failed(WriteOutcome::cannot_open, std::generic_category().message(errno));
        return o;
    }
    std::string buf(HEADR_SIZE, '\0');
    o.file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (o.file.bad()) {
        o.result = failed(WriteOutcome::no_header, "its header cannot be read");
        return o;
    }
    // Only the bytes really read are decoded. A 100-byte file gives a 100-byte view, so
    // unpack_headr() returns nothing and check_header() says bad_header; the whole zero-filled
    // buffer would pass as 270 bytes.
    const auto header = unpack_headr(std::string_view(buf).substr(0, o.file.gcount()));
    o.file.clear();
    o.result = check_header(header);
    if (o.result.ok())
        o.header = *header;
    return o;
}

bool write_at(std::fstream& file, std::uint64_t offset, const std::string& bytes) {
    file.clear();
    // A file stream needs a seek between reading and writing, so this matters even at offset 0.
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

WriteResult writeheader(std::string_view path, std::string_view clientcode,
                        std::string_view clientname, std::string_view /*protocol*/) {
    Opened o = open_checked(path, std::ios::in | std::ios::out);
    if (!o.result.ok())
        return o.result;
    // Every field but these two goes back as it was read, and pack_headr() again gives 270 bytes,
    // so nothing behind the header moves.
    o.header.clientcode = std::string(clientcode);
    o.header.clientname = std::string(clientname);
    if (!write_at(o.file, 0, pack_headr(o.header)))
        return failed(WriteOutcome::cannot_open, "the header cannot be written back");
    return {};
}

} // namespace rawfile
