/*
 * Writes a client's folder tree from a ClientFolder description: the record file first, then the
 * sub-folders, and the folder's attributes last. Failed file writes and folder creation throw,
 * while an attribute failure comes back as a Result.
 */
#include "synth/clientbuilder.hpp"

#include "platform/folderattr.hpp"

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace synth {

namespace {

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Stream errors stick, so this one test also covers a file that could not be opened.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

ClientFolder client(const std::string& id, const std::string& fullname, const std::string& xguid,
                    std::vector<std::string> protocols) {
    // The id serves as both folder name and client id.
    ClientFolder built{id, id, fullname, std::nullopt, std::move(protocols), {}, 0, {}};
    // An empty GUID stays unset, so the record text has no xguid line instead of a blank one.
    if (!xguid.empty())
        built.xguid = xguid;
    return built;
}

std::string client_record_text(const ClientFolder& client) {
    std::string text = "[client]\n";
    if (client.clientid)
        text += "clientid=" + *client.clientid + "\n";
    if (client.fullname)
        text += "fullname=" + *client.fullname + "\n";
    if (client.xguid)
        text += "xguid=" + *client.xguid + "\n";
    return text + client.extra;
}

platform::Result write_client_folder(const fs::path& datapath, const ClientFolder& client) {
    const fs::path folder = datapath / client.folder;
    fs::create_directories(folder);
    // The suite's "CLIENT." is the file CLIENT: the Windows file system drops the trailing dot.
    write_text(folder / "CLIENT", client_record_text(client));
    for (const auto& code : client.protocols) {
        fs::create_directories(folder / code);
        write_text(folder / code / "Stages.1", "");
    }
    for (const auto& code : client.empty_protocols)
        fs::create_directories(folder / code);
    // Zero bits succeed without touching the folder's attributes.
    if (client.attributes == 0)
        return {};
    return platform::set_folder_attributes(folder, client.attributes);
}

} // namespace synth
