// tamrel-avg bids OUTDIR FILE.RAW... --subject LABEL [--task NAME] [--line-frequency 50|60]
// [--deidentify] [-t N] [--compact]: one client's recordings as a BIDS dataset in OUTDIR (a new
// or empty folder), with the program's figures as a derivative. The recordings are only read; the
// dataset appears whole or not at all.
#include "bids/dataset.hpp"
#include "cli/commands.hpp"
#include "cli/jsontext.hpp"
#include "cli/options.hpp"

#include <iostream>
#include <memory>

namespace cli {

namespace {

struct BidsCommand {
    std::string outdir;
    std::vector<std::string> files;
    std::string subject;
    std::string task;
    int line_frequency = 0; // 0: not given
    int threshold = 0;
    bool deidentify = false;
    bool compact = false;
};

Json session_json(const bids::SessionResult& session) {
    Json warnings = Json::array();
    for (const std::string& warning : session.warnings)
        warnings.push_back(latin1_to_utf8(warning));
    // A recording of a dataset that was not written has no session, and only a reason of its
    // own when it could not be read.
    Json out = {{"recording", latin1_to_utf8(session.rawpath)},
                {"session", session.session.empty() ? Json(nullptr) : Json(session.session)}};
    if (!session.reason.empty())
        out["reason"] = latin1_to_utf8(session.reason);
    out["warnings"] = warnings;
    return out;
}

// Writes the dataset; a dataset refused or not written, or a recording left out of it, is told
// on standard error and fails the command.
int run_bids(const BidsCommand& command) {
    bids::Options options;
    options.subject = command.subject;
    options.task = command.task;
    if (command.line_frequency != 0)
        options.line_frequency = command.line_frequency;
    options.deidentify = command.deidentify;
    options.forced = command.threshold;
    const bids::Dataset dataset = bids::write_dataset(command.files, command.outdir, options);

    Json sessions = Json::array();
    for (const bids::SessionResult& session : dataset.sessions) {
        sessions.push_back(session_json(session));
        for (const std::string& warning : session.warnings)
            std::cerr << "tamrel-avg: " << session.rawpath << ": " << warning << '\n';
        if (dataset.outcome == bids::Outcome::written && session.session.empty())
            std::cerr << "tamrel-avg: " << session.rawpath << " not exported: " << session.reason
                      << '\n';
    }
    if (dataset.outcome != bids::Outcome::written)
        std::cerr << "tamrel-avg: no dataset written: " << dataset.reason << '\n';
    Json out = {{"dataset", nullptr}};
    if (dataset.outcome == bids::Outcome::written)
        out["dataset"] = latin1_to_utf8(dataset.path);
    else
        out["reason"] = latin1_to_utf8(dataset.reason);
    out["recordings"] = sessions;
    print_json(std::cout, out, command.compact);
    return dataset.ok() ? EXIT_OK : EXIT_FILE_FAILED;
}

std::string label_check(const std::string& text) {
    if (!bids::is_label(text))
        return "not a BIDS label: \"" + text + "\" (one or more letters and digits, nothing else)";
    return {};
}

std::string line_frequency_check(const std::string& text) {
    if (text != "50" && text != "60")
        return "not a line frequency: " + text + " (50 or 60 Hz)";
    return {};
}

} // namespace

void add_bids(CLI::App& app, int& status) {
    auto* command = app.add_subcommand(
        "bids", "Write one client's raw recordings (.RAW, with their .SUM) as a BIDS dataset in "
                "OUTDIR, a new or empty folder: each session's EEG as EDF+ with its sidecar, "
                "channels, events and scans, and the program's figures (amplitude streams, "
                "per-period averages, the course's trend) under derivatives/. Written whole or "
                "not at all.");
    auto options = std::make_shared<BidsCommand>();
    command->add_option("OUTDIR", options->outdir, "the dataset's folder: missing or empty")
        ->required();
    command->add_option("FILE", options->files, "raw recording files of one client")->required();
    command->add_option("--subject", options->subject, "the subject's label (letters and digits)")
        ->required()
        ->check(CLI::Validator(label_check, "LABEL"));
    command
        ->add_option("--task", options->task,
                     "the task's label (default: the protocol folder's name, made a label)")
        ->check(CLI::Validator(label_check, "NAME"));
    command
        ->add_option("--line-frequency", options->line_frequency,
                     "the power line's frequency, 50 or 60 Hz (default: not known)")
        ->check(CLI::Validator(line_frequency_check, "50|60"));
    add_threshold_option(*command, options->threshold);
    command->add_flag("--deidentify", options->deidentify,
                      "all dates shifted so that the first session falls on 1985-01-01; no client "
                      "name, code, GUID, birth date or text mark; the age capped at 89");
    add_compact_flag(*command, options->compact);
    command->callback([options, &status] { status = run_bids(*options); });
}

} // namespace cli
