// tamrel-avg clients DATAPATH: the client index as the selection dialog would load it.
#include "clients/clients.hpp"
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "platform/names.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace cli {

namespace {

nlohmann::json entry_json(const clients::IndexEntry& entry) {
    nlohmann::json protocols = nlohmann::json::array();
    for (const auto& code : entry.protocols)
        protocols.push_back(latin1_to_utf8(code));
    return nlohmann::json::array({latin1_to_utf8(entry.clientid), latin1_to_utf8(entry.fullname),
                                  latin1_to_utf8(entry.xguid), protocols});
}

int show_clients(const std::string& datapath) {
    std::error_code ec;
    if (!std::filesystem::is_directory(platform::resolve_path(datapath), ec)) {
        std::cerr << "tamrel-avg: cannot read client data folder " << datapath << "\n";
        return EXIT_UNREADABLE;
    }
    suite::FolderSettings settings;
    settings.DATAPATH = datapath;
    nlohmann::json index = nlohmann::json::object();
    for (const auto& [id, entry] : clients::_loadCdict(nullptr, settings))
        index[latin1_to_utf8(id)] = entry_json(entry);
    std::cout << index.dump(2) << "\n";
    return EXIT_OK;
}

} // namespace

void add_clients(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "clients", "Print the client index of a client data folder as JSON (id -> [id, full "
                   "name, GUID, [protocol classes]]), building Clients.index when it is missing");
    auto datapath = std::make_shared<std::string>();
    command->add_option("DATAPATH", *datapath, "the client data folder")->required();
    command->callback([datapath, &status] { status = show_clients(*datapath); });
}

} // namespace cli
