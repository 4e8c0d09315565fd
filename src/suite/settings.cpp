#include "suite/settings.hpp"

#include "platform/names.hpp"
#include "platform/suiteroot.hpp"
#include "platform/text.hpp"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace suite {

namespace {

// The value of a paths-file line: everything after its first "=", trimmed. A line without "="
// leaves the folder as it was.
void take_value(const std::string& line, std::optional<std::string>& folder) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
        folder = std::string(platform::strip(std::string_view(line).substr(equals + 1)));
}

bool usable(const std::optional<std::string>& folder) { return folder && !folder->empty(); }

} // namespace

std::optional<FolderSettings> get_env() {
    const std::string root = platform::suite_root().string();
    const auto where = platform::find_path(root + "/Preferences/Settings/paths.nin");
    // A FIFO or device in its place would block the start for ever.
    std::error_code ec;
    if (!where || !std::filesystem::is_regular_file(*where, ec))
        return std::nullopt;
    std::ifstream file(*where);
    if (!file)
        return std::nullopt;

    std::optional<std::string> data, exports, print;
    for (std::string line; std::getline(file, line);) {
        if (line.find("Client_info") != std::string::npos)
            take_value(line, data);
        else if (line.find("ExportDir") != std::string::npos)
            take_value(line, exports);
        else if (line.find("PrintDir") != std::string::npos)
            take_value(line, print);
    }
    if (!usable(data) || !usable(exports) || !usable(print))
        return std::nullopt;
    FolderSettings settings;
    settings.DATAPATH = *data;
    settings.EXPORTPATH = *exports;
    settings.PRINTPATH = *print;
    settings.PROGRAMPATH = root;
    settings.FIXFONT = FIXFONT;
    return settings;
}

} // namespace suite
