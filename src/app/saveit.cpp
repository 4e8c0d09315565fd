/*
 * Stores a client's output under the first free number in a folder, as a text file or as a folder
 * for exports. saveit() picks the folder and joins the lines; save_numbered() and
 * make_numbered_folder() then try the names numbered_name() spells, from 0 upward. The look-up
 * only proposes a number: the exclusive creation decides who gets it, and the loser of a race
 * moves on. No counter is kept between calls.
 */
#include "app/saveit.hpp"

#include "clients/clients.hpp"
#include "platform/names.hpp"
#include "platform/newfile.hpp"
#include "platform/text.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace app {

namespace {

std::string joined(const ReportLines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += platform::LINE_END;
        text += lines[i];
    }
    return text;
}

} // namespace

std::string numbered_name(const std::string& folder, const std::string& clientid, int n,
                          const std::string& kind) {
    char number[16];
    // Pads to two digits without cutting longer numbers: 7 gives "07", 100 gives "100".
    std::snprintf(number, sizeof number, "%02d", n);
    return folder + "/" + clientid + "_" + number + "_" + kind;
}

std::string report_name(const std::string& folder, const std::string& clientid, int n) {
    return numbered_name(folder, clientid, n, "avg.txt");
}

SaveResult save_numbered(const std::string& folder, const std::string& clientid,
                         const std::string& kind, const std::string& bytes) {
    // Checked before the disk is touched; the name returned with the refusal carries number 00
    // just to show what was asked for.
    if (!clients::is_safe_clientid(clientid))
        return {numbered_name(folder, clientid, 0, kind),
                "the client id cannot be part of a file name"};
    // Gaps are filled: with 00 and 02 present, 01 is taken.
    for (int n = 0;; ++n) {
        const std::string name = numbered_name(folder, clientid, n, kind);
        if (platform::find_path(name))
            continue;
        const platform::Result written =
            platform::write_new_file(platform::resolve_path(name), bytes);
        if (written.outcome == platform::Outcome::exists)
            continue; // taken since the look-up: by another program saving at the same time
        // Any other outcome ends the search, so a failing disk is not tried again under every
        // number.
        return {name, written.reason};
    }
}

SaveResult make_numbered_folder(const std::string& folder, const std::string& clientid,
                                const std::string& kind) {
    if (!clients::is_safe_clientid(clientid))
        return {numbered_name(folder, clientid, 0, kind),
                "the client id cannot be part of a folder name"};
    for (int n = 0;; ++n) {
        const std::string name = numbered_name(folder, clientid, n, kind);
        if (platform::find_path(name))
            continue;
        std::error_code error;
        if (std::filesystem::create_directory(platform::resolve_path(name), error))
            return {name, ""};
        // Nothing made and no error: the folder appeared since the look-up, made by another
        // program exporting at the same time.
        if (!error || error == std::errc::file_exists)
            continue;
        // A missing parent folder ends up here, since create_directory() makes one level only.
        return {name, error.message()};
    }
}

std::string full_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::absolute(platform::resolve_path(path), error);
    return error ? path : full.string();
}

SaveResult saveit(const std::string& clientid, const ReportLines& lines,
                  const suite::FolderSettings& settings, int how) {
    const std::string& folder = how != 0 ? settings.PRINTPATH : settings.EXPORTPATH;
    // An empty report is still passed on, as empty text.
    return save_numbered(folder, clientid, "avg.txt", joined(lines));
}

} // namespace app
