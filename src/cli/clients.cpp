// tamrel-avg clients DATAPATH: the client index as the selection dialog would load it.
#include "clients/clients.hpp"
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"

#include <filesystem>
#include <iostream>
#include <memory>

namespace cli {

namespace {

struct ClientsOptions {
    std::string datapath;
    bool compact = false;
};

Json entry_json(const clients::IndexEntry& entry) {
    Json protocols = Json::array();
    for (const auto& code : entry.protocols)
        protocols.push_back(latin1_to_utf8(code));
    return Json::array({latin1_to_utf8(entry.clientid), latin1_to_utf8(entry.fullname),
                        latin1_to_utf8(entry.xguid), protocols});
}

int show_clients(const ClientsOptions& options) {
    const std::string& datapath = options.datapath;
    std::error_code ec;
    const auto folder = platform::resolve_path(datapath);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::cerr << "tamrel-avg: cannot read client data folder " << datapath << ": "
                  << platform::why_unreadable(folder, true) << "\n";
        return EXIT_UNREADABLE;
    }
    suite::FolderSettings settings;
    settings.DATAPATH = datapath;
    const clients::LoadedIndex loaded = clients::_loadCdict(nullptr, settings);
    Json index = Json::object();
    for (const auto& [id, entry] : loaded.index)
        index[latin1_to_utf8(id)] = entry_json(entry);
    print_json(std::cout, index, options.compact);
    // The index is printed all the same; what could not be written was named on stderr.
    if (!loaded.writes.ok()) {
        std::cerr << "tamrel-avg: a client record or the client index in " << datapath
                  << " could not be written\n";
        return EXIT_UNREADABLE;
    }
    return EXIT_OK;
}

} // namespace

void add_clients(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "clients", "Print the client index of a client data folder as JSON (id -> [id, full "
                   "name, GUID, [protocol classes]]), building Clients.index when it is missing");
    auto options = std::make_shared<ClientsOptions>();
    command->add_option("DATAPATH", options->datapath, "the client data folder")->required();
    add_compact_flag(*command, options->compact);
    command->callback([options, &status] { status = show_clients(*options); });
}

} // namespace cli
