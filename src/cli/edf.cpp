// tamrel-avg edf OUTDIR FILE.RAW... [-t N] [--deidentify]: each recording as EDF+ files for EEG
// viewers and toolboxes (NAME.edf, NAME_amplitudes.edf in OUTDIR), with the session's periods,
// thresholds, control records and artifacts as annotations. The recordings are only read; an
// existing file is never replaced.
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "cli/options.hpp"
#include "interchange/edf_export.hpp"
#include "platform/names.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

namespace cli {

namespace {

struct EdfCommand {
    std::string outdir;
    std::vector<std::string> files;
    int threshold = 0;
    bool deidentify = false;
    bool compact = false;
};

Json signal_json(const std::string& label, const edf::GainFit& gain) {
    Json signal = {{"label", latin1_to_utf8(label)},
                   {"physical_min", gain.physical_min},
                   {"physical_max", gain.physical_max},
                   {"gain_exact", gain.exact}};
    if (!gain.exact)
        signal["gain_error"] = gain.max_error;
    return signal;
}

Json file_json(const interchange::EdfFile& file) {
    Json signals = Json::array();
    for (std::size_t i = 0; i < file.labels.size(); ++i)
        signals.push_back(signal_json(file.labels[i], file.gains[i]));
    return {{"path", latin1_to_utf8(file.path)},
            {"records", file.records},
            {"record_seconds", file.record_seconds},
            {"signals", signals}};
}

Json export_json(const std::string& path, const interchange::EdfExport& done) {
    Json files = Json::array();
    for (const interchange::EdfFile& file : done.files)
        files.push_back(file_json(file));
    Json marks = Json::object();
    for (std::size_t k = 0; k < done.marks.size(); ++k)
        marks[interchange::kind_name(static_cast<interchange::MarkKind>(k))] = done.marks[k];
    Json warnings = Json::array();
    for (const std::string& warning : done.warnings)
        warnings.push_back(latin1_to_utf8(warning));
    return {{"recording", latin1_to_utf8(path)},
            {"files", files},
            {"annotations", marks},
            {"warnings", warnings}};
}

// Exports every recording, telling each one that is not exported on standard error; a batch
// with any such recording fails, the others written all the same.
int run_edf(const EdfCommand& command) {
    const interchange::EdfOptions options{command.threshold, command.deidentify, std::nullopt};
    Json exported = Json::array();
    int status = EXIT_OK;
    for (const std::string& path : command.files) {
        const interchange::EdfExport done = interchange::export_edf(
            path, interchange::default_targets(path, command.outdir), options);
        for (const std::string& warning : done.warnings)
            std::cerr << "tamrel-avg: " << path << ": " << warning << '\n';
        if (done.ok()) {
            exported.push_back(export_json(path, done));
            continue;
        }
        std::cerr << "tamrel-avg: " << path << " not exported: " << done.reason << '\n';
        status = EXIT_FILE_FAILED;
    }
    print_json(std::cout, {{"exported", exported}}, command.compact);
    return status;
}

// OUTDIR must be a folder that is there already: the export makes no folders.
std::string folder_check(const std::string& text) {
    std::error_code ec;
    if (!std::filesystem::is_directory(platform::resolve_path(text), ec))
        return "not a folder: " + text + " (the folder to write the EDF+ files into)";
    return {};
}

} // namespace

void add_edf(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "edf", "Write each raw recording (.RAW, with its .SUM) as EDF+ files for EEG viewers and "
               "toolboxes: NAME.edf (the EEG channels) and NAME_amplitudes.edf (the amplitude "
               "streams the report averages), with the periods, thresholds, control records and "
               "artifact stretches as annotations. Existing files are never replaced.");
    auto options = std::make_shared<EdfCommand>();
    command->add_option("OUTDIR", options->outdir, "the folder to write into; must exist")
        ->required()
        ->check(CLI::Validator(folder_check, "FOLDER"));
    command->add_option("FILE", options->files, "raw recording files")->required();
    add_threshold_option(*command, options->threshold);
    command->add_flag("--deidentify", options->deidentify,
                      "no client name, code, birth date or text mark; the start dated 1985-01-01");
    add_compact_flag(*command, options->compact);
    command->callback([options, &status] { status = run_edf(*options); });
}

} // namespace cli
