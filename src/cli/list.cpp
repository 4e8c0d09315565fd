// tamrel-avg list: a client's session listing as JSON.
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "picker/listing.hpp"
#include "platform/readfile.hpp"
#include "platform/zipreader.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

namespace cli {

namespace {

struct ListOptions {
    std::string source;
    bool archive = false;
    bool compact = false;
};

Json listing_json(const picker::Listing& listing) {
    Json out = Json::array();
    for (const picker::SelectionItem& entry : listing)
        out.push_back({{"group", entry.group},
                       {"label", latin1_to_utf8(entry.label)},
                       {"path", latin1_to_utf8(entry.path)},
                       {"offset", entry.offset}});
    return out;
}

int run_list(const ListOptions& options) {
    std::error_code error;
    const bool readable = options.archive ? std::filesystem::is_regular_file(options.source, error)
                                          : std::filesystem::is_directory(options.source, error);
    if (!readable) {
        std::cerr << "tamrel-avg: cannot read " << options.source << ": "
                  << platform::why_unreadable(options.source, !options.archive) << "\n";
        return EXIT_UNREADABLE;
    }
    // The listing of an archive that cannot be opened is empty; say so rather than print "[]".
    if (options.archive && !platform::ZipReader::open(options.source)) {
        std::cerr << "tamrel-avg: " << options.source
                  << " is not a ZIP archive, or a damaged one\n";
        return EXIT_UNREADABLE;
    }
    const picker::Listing listing = options.archive ? picker::ArchiveRawSumFilelist(options.source)
                                                    : picker::RawSumFilelist(options.source);
    print_json(std::cout, listing_json(listing), options.compact);
    return EXIT_OK;
}

} // namespace

void add_list(CLI::App& app, int& status) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* list = app.add_subcommand(
        "list", "Print the session listing of a client folder, or of a client archive, as JSON.");
    list->add_option("source", options->source, "client folder, or ZIP file with --archive")
        ->required();
    list->add_flag("--archive", options->archive, "list a client archive (ZIP file)");
    add_compact_flag(*list, options->compact);
    list->callback([options, &status] { status = run_list(*options); });
}

} // namespace cli
