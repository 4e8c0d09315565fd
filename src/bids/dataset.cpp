// The dataset is built in a temporary folder beside OUTDIR: the sessions in date and start order,
// each one's EDF+ export first (it decides whether the session is in), then its sidecars and the
// report's figures; then the files about the subject and the dataset. The folder is named OUTDIR
// only once all of it is written and flushed, and removed on any failure.
#include "bids/dataset.hpp"
#include "averaging/averaging.hpp"
#include "bids/derivative.hpp"
#include "bids/tables.hpp"
#include "interchange/edf_export.hpp"
#include "platform/names.hpp"
#include "platform/newfile.hpp"
#include "platform/partialfiles.hpp"
#include "platform/text.hpp"
#include "platform/version.hpp"
#include "trend/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <system_error>

namespace bids {

namespace fs = std::filesystem;

namespace {

using std::chrono::year_month_day;

const std::string BIDS_VERSION = "1.8.0";
const std::string PIPELINE = "recompute-averages";
// A de-identified dataset's first session falls on this day.
constexpr year_month_day FIRST_DAY{std::chrono::year{1985}, std::chrono::January,
                                   std::chrono::day{1}};
// Ages above this are given as this: a very old age can tell who someone is.
constexpr int OLDEST_AGE = 89;

bool letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A readable recording and its place among those given.
struct Candidate {
    std::size_t given = 0;
    interchange::RecordingFacts facts;
};

// A session in the dataset, for the subject's tables.
struct WrittenSession {
    std::string id;       // "ses-01"
    std::string acq_time; // as the dataset dates it
    std::string eeg_file; // its EEG file, from the dataset's folder
    averaging::FileReport report;
};

// The dataset's folder while it is written: removed again unless it was named.
class TempTree {
  public:
    explicit TempTree(fs::path root) : root_(std::move(root)) {}
    ~TempTree() {
        std::error_code ignored;
        if (!named_)
            fs::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const fs::path& root() const { return root_; }
    const std::string& reason() const { return reason_; }

    // Makes the folder `relative` and those above it that are missing.
    bool make(const fs::path& relative) {
        std::error_code ec;
        fs::create_directories(root_ / relative, ec);
        if (ec)
            return fail("cannot make the folder " + (root_ / relative).string() + ": " +
                        ec.message());
        return true;
    }

    // Writes the new file `relative`; it goes to the disk with the whole tree, before naming.
    bool write(const fs::path& relative, const std::string& text) {
        const platform::Result written =
            platform::write_new_file(root_ / relative, text, platform::Flush::with_tree);
        if (!written.ok())
            return fail("cannot write " + (root_ / relative).string() + ": " + written.reason);
        return true;
    }

    // Removes the folder `relative` with what it holds.
    void remove(const fs::path& relative) {
        std::error_code ignored;
        fs::remove_all(root_ / relative, ignored);
    }

    bool fail(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }

    // Makes the whole tree durable, then gives it the name `target` (an empty folder there is
    // taken away first; anything else there stays and fails the naming).
    bool name(const fs::path& target) {
        if (const platform::Result flushed = platform::flush_tree(root_); !flushed.ok())
            return fail("cannot write " + root_.string() + ": " + flushed.reason);
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(target, ec)))
            fs::remove(target, ec); // only an empty folder goes
        fs::rename(root_, target, ec);
        if (ec)
            return fail("cannot name the dataset " + target.string() + ": " + ec.message());
        named_ = true;
        platform::flush_folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
        return true;
    }

  private:
    fs::path root_;
    std::string reason_;
    bool named_ = false;
};

// A dataset refused or not written holds no session.
Dataset with_outcome(Dataset dataset, Outcome outcome, std::string reason) {
    dataset.outcome = outcome;
    dataset.reason = std::move(reason);
    for (SessionResult& session : dataset.sessions)
        session.session.clear();
    return dataset;
}

// Why the dataset cannot go to `outdir`, or nothing.
std::optional<std::string> outdir_fault(const fs::path& outdir) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(outdir, ec);
    if (!fs::exists(status))
        return std::nullopt;
    if (!fs::is_directory(status))
        return outdir.string() + " exists and is not a folder; a dataset never replaces a file";
    if (!fs::is_empty(outdir, ec))
        return outdir.string() +
               " is not empty; a dataset goes into a new or empty folder, never among other files";
    return std::nullopt;
}

// Why the options cannot make a dataset, or nothing.
std::optional<std::string> options_fault(const Options& options) {
    if (!is_label(options.subject))
        return "the subject label \"" + options.subject +
               "\" is not a BIDS label: give one or more letters and digits, nothing else";
    if (!options.task.empty() && !is_label(options.task))
        return "the task name \"" + options.task +
               "\" is not a BIDS label: give one or more letters and digits, nothing else";
    if (options.line_frequency && *options.line_frequency != 50 && *options.line_frequency != 60)
        return "a line frequency of " + std::to_string(*options.line_frequency) +
               " Hz: give 50 or 60, or none when it is not known";
    return std::nullopt;
}

bool earlier(const Candidate& a, const Candidate& b) {
    const auto day_a = std::chrono::sys_days{a.facts.startdate};
    const auto day_b = std::chrono::sys_days{b.facts.startdate};
    if (day_a != day_b)
        return day_a < day_b;
    if (a.facts.starttime != b.facts.starttime)
        return a.facts.starttime < b.facts.starttime;
    return a.given < b.given;
}

// Why the recordings cannot be one subject's course, or nothing.
std::optional<std::string> course_fault(const std::vector<Candidate>& ordered,
                                        const std::vector<std::string>& rawpaths) {
    for (const Candidate& c : ordered)
        if (c.facts.patient.code != ordered.front().facts.patient.code)
            return rawpaths[ordered.front().given] + " and " + rawpaths[c.given] +
                   " are of different clients; a dataset holds one subject";
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const Candidate& a = ordered[i - 1];
        const Candidate& b = ordered[i];
        if (a.facts.startdate == b.facts.startdate && a.facts.starttime == b.facts.starttime)
            return rawpaths[a.given] + " and " + rawpaths[b.given] + " start at the same time (" +
                   acq_time(a.facts.startdate, a.facts.starttime) + "); a session is recorded once";
    }
    return std::nullopt;
}

// The report's failure line without its indent and stars.
std::string failure_words(const averaging::FileReport& report) {
    const std::string line = report.lines.empty() ? "" : report.lines.back();
    const auto start = line.find_first_not_of(" *");
    return "the report gives no periods: " +
           (start == std::string::npos ? line : line.substr(start));
}

// "YYYY-MM-DD" read back; nothing for any other text.
std::optional<year_month_day> day_from(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &end) != 3)
        return std::nullopt;
    const year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    return day.ok() ? std::optional(day) : std::nullopt;
}

// Whole years from `birth` to `day`; nothing before birth.
std::optional<int> age_at(year_month_day birth, year_month_day day) {
    int years = static_cast<int>(day.year()) - static_cast<int>(birth.year());
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --years;
    return years >= 0 ? std::optional(years) : std::nullopt;
}

std::string sex_text(char sex) { return sex == 'M' || sex == 'F' ? std::string(1, sex) : NA; }

std::string session_id(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "ses-%02d", number);
    return text;
}

// The dataset being written: names, the date shift, and the sessions written so far.
class Writer {
  public:
    Writer(TempTree& tree, const Options& options, std::string task)
        : tree_(tree), options_(options), task_(std::move(task)),
          subject_("sub-" + options.subject) {}

    // Adds the recording as the next session; false only when the dataset cannot be written,
    // `result` telling why a recording was left out.
    bool add(const std::string& rawpath, const interchange::RecordingFacts& facts,
             SessionResult& result) {
        const std::string id = session_id(static_cast<int>(sessions_.size()) + 1);
        const Places places = places_of(id);
        if (!tree_.make(places.eeg_folder) || !tree_.make(places.derived_folder))
            return false;
        // Until a session is in, each candidate for the first one brings its own shift.
        const std::chrono::days shift = sessions_.empty() ? shift_for(facts.startdate) : shift_;
        interchange::EdfOptions edf_options{options_.forced, options_.deidentify, std::nullopt};
        edf_options.flush = platform::Flush::with_tree; // the tree is flushed before naming
        if (options_.deidentify)
            edf_options.shift = shift;
        // The report's averaging reads the recording beside the export, on a thread of its own
        // where one can be started (else when its result is asked for).
        std::ostringstream diagnostics;
        auto averaged =
            std::async([&] { return averaging::do_data(rawpath, options_.forced, diagnostics); });
        const interchange::EdfExport done =
            interchange::export_edf(rawpath, targets_of(places), edf_options);
        averaging::FileReport report = averaged.get();
        result.warnings = done.warnings;
        if (done.outcome == interchange::EdfOutcome::not_written)
            return tree_.fail(done.reason);
        if (done.outcome == interchange::EdfOutcome::unusable)
            return leave_out(id, done.reason, result);
        const std::string diagnosed = diagnostics.str();
        for (const std::string_view line : platform::split_lines(diagnosed))
            if (!line.empty())
                result.warnings.emplace_back(line);
        if (report.status != averaging::DataStatus::averaged)
            return leave_out(id, failure_words(report), result);

        if (sessions_.empty()) {
            shift_ = shift;
            first_ = facts;
        }
        // The report's own date, moved as the recording's is (the recording's when it has none).
        const std::optional<year_month_day> report_day = day_from(report.datestring);
        report.datestring = date_text(dated(report_day.value_or(facts.startdate)));
        const year_month_day day = dated(facts.startdate);
        sessions_.push_back({id, acq_time(day, facts.starttime), places.eeg_file(), report});
        result.session = id;
        return write_session(places, done.files.front(), sessions_.back());
    }

    std::size_t sessions() const { return sessions_.size(); }

    // The files about the subject and the dataset, once the sessions are in.
    bool finish() {
        const std::string trend_stem = subject_ + "_task-" + task_;
        const trend::Progress progress = progress_of_sessions();
        return tree_.write("dataset_description.json", description()) &&
               tree_.write("README", readme()) &&
               tree_.write("participants.tsv", participants_tsv()) &&
               tree_.write("participants.json", participants_json()) &&
               tree_.write(fs::path(subject_) / (subject_ + "_sessions.tsv"), sessions_tsv()) &&
               tree_.write(derivative_root() / "dataset_description.json",
                           derivative_description()) &&
               tree_.write(derivative_root() / subject_ / (trend_stem + "_trend.tsv"),
                           trend_tsv(progress)) &&
               tree_.write(derivative_root() / subject_ / (trend_stem + "_trend.json"),
                           trend_json()) &&
               tree_.write(derivative_root() / subject_ / (trend_stem + "_slope.tsv"),
                           slope_tsv(progress)) &&
               tree_.write(derivative_root() / subject_ / (trend_stem + "_slope.json"),
                           slope_json());
    }

  private:
    // Where one session's files go, from the dataset's folder.
    struct Places {
        std::string stem; // "sub-L_ses-NN_task-T"
        fs::path session_folder, eeg_folder, derived_folder;
        std::string eeg_file() const { return (eeg_folder / (stem + "_eeg.edf")).generic_string(); }
    };

    static fs::path derivative_root() { return fs::path("derivatives") / PIPELINE; }

    Places places_of(const std::string& id) const {
        Places places;
        places.stem = subject_ + "_" + id + "_task-" + task_;
        places.session_folder = fs::path(subject_) / id;
        places.eeg_folder = places.session_folder / "eeg";
        places.derived_folder = derivative_root() / subject_ / id / "eeg";
        return places;
    }

    interchange::EdfTargets targets_of(const Places& places) const {
        return {(tree_.root() / places.eeg_folder / (places.stem + "_eeg.edf")).string(),
                (tree_.root() / places.derived_folder / (places.stem + "_desc-amplitudes_eeg.edf"))
                    .string()};
    }

    // The session's sidecar, channels, events and scans, and the report's figures.
    bool write_session(const Places& places, const interchange::EdfFile& eeg,
                       const WrittenSession& session) {
        const fs::path eeg_stem = places.eeg_folder / places.stem;
        const fs::path derived_stem = places.derived_folder / places.stem;
        const std::string scans = subject_ + "_" + session.id + "_scans.tsv";
        return tree_.write(eeg_stem.string() + "_eeg.json",
                           eeg_json(eeg, task_, options_.line_frequency)) &&
               tree_.write(eeg_stem.string() + "_channels.tsv", channels_tsv(eeg)) &&
               tree_.write(eeg_stem.string() + "_events.tsv", events_tsv(eeg)) &&
               tree_.write(eeg_stem.string() + "_events.json", events_json()) &&
               tree_.write(places.session_folder / scans, scans_tsv(session)) &&
               tree_.write(
                   derived_stem.string() + "_periods.tsv",
                   periods_tsv(session.report, session.eeg_file, session.report.datestring)) &&
               tree_.write(derived_stem.string() + "_periods.json", periods_json());
    }

    std::chrono::days shift_for(year_month_day first) const {
        return std::chrono::sys_days{first} - std::chrono::sys_days{FIRST_DAY};
    }

    // A day of the subject as the dataset gives it.
    year_month_day dated(year_month_day day) const {
        if (!options_.deidentify)
            return day;
        return year_month_day{std::chrono::sys_days{day} - shift_};
    }

    bool leave_out(const std::string& id, const std::string& reason, SessionResult& result) {
        tree_.remove(fs::path(subject_) / id);
        tree_.remove(derivative_root() / subject_ / id);
        result.reason = reason;
        return true;
    }

    std::string scans_tsv(const WrittenSession& session) const {
        Tsv table({"filename", "acq_time"});
        table.add({"eeg/" + fs::path(session.eeg_file).filename().string(), session.acq_time});
        return table.text();
    }

    std::string sessions_tsv() const {
        Tsv table({"session_id", "acq_time"});
        for (const WrittenSession& s : sessions_)
            table.add({s.id, s.acq_time});
        return table.text();
    }

    std::string participants_tsv() const {
        std::string age = NA;
        if (first_.patient.birthdate)
            if (const auto years = age_at(*first_.patient.birthdate, first_.startdate))
                age = std::to_string(options_.deidentify ? std::min(*years, OLDEST_AGE) : *years);
        Tsv table({"participant_id", "age", "sex"});
        table.add({subject_, age, sex_text(first_.patient.sex)});
        return table.text();
    }

    std::string participants_json() const {
        const Json sidecar = {
            {"participant_id", {{"Description", "The subject's label in this dataset"}}},
            {"age",
             {{"Description", options_.deidentify
                                  ? "Age at the first session in whole years, 89 for any older"
                                  : "Age at the first session in whole years"},
              {"Units", "year"}}},
            {"sex",
             {{"Description", "Sex as the recordings give it"},
              {"Levels", {{"M", "male"}, {"F", "female"}}}}}};
        return json_text(sidecar);
    }

    static Json generated_by() {
        return Json::array({{{"Name", PIPELINE}, {"Version", TAMREL_VERSION}}});
    }

    std::string description() const {
        const Json d = {{"Name", "Theta/beta neurofeedback training sessions of " + subject_},
                        {"BIDSVersion", BIDS_VERSION},
                        {"DatasetType", "raw"},
                        {"GeneratedBy", generated_by()}};
        return json_text(d);
    }

    std::string derivative_description() const {
        const Json d = {{"Name", "Theta/beta averages of the training sessions of " + subject_},
                        {"BIDSVersion", BIDS_VERSION},
                        {"DatasetType", "derivative"},
                        {"GeneratedBy", generated_by()},
                        {"SourceDatasets", Json::array({{{"URL", "../../"}}})}};
        return json_text(d);
    }

    std::string readme() const {
        std::string text =
            "Theta/beta neurofeedback training sessions of one subject (" + subject_ + "), " +
            std::to_string(sessions_.size()) + " sessions in date order, written by " + PIPELINE +
            " " + TAMREL_VERSION +
            ".\n\nEach session holds the EEG channels as they were recorded (EDF+), with the "
            "training periods, threshold changes, control events and artifact stretches as "
            "events.\nderivatives/" +
            PIPELINE +
            " holds the program's own figures: the amplitude streams it averages, the "
            "per-period theta and beta averages of each session, and the course's trend.\n";
        if (options_.deidentify)
            text += "\nDe-identified: every date of the subject is moved by the same number of "
                    "days, so that the first session falls on 1985-01-01; the times of day and "
                    "the spacing of the sessions stay. The subject's name, code, identifiers, "
                    "birth date and free-text marks are left out. What stays: sex, age (capped "
                    "at 89), the number and spacing of the sessions, and the EEG itself.\n";
        return text;
    }

    trend::Progress progress_of_sessions() const {
        std::vector<averaging::FileReport> reports;
        for (const WrittenSession& s : sessions_) {
            reports.push_back(s.report);
            reports.back().path = s.eeg_file;
        }
        return trend::progress_of(trend::course_of(reports, options_.forced, {}));
    }

    TempTree& tree_;
    const Options& options_;
    std::string task_;
    std::string subject_;
    std::chrono::days shift_{0};
    interchange::RecordingFacts first_; // the first session's
    std::vector<WrittenSession> sessions_;
};

} // namespace

bool Dataset::ok() const {
    if (outcome != Outcome::written)
        return false;
    return std::all_of(sessions.begin(), sessions.end(),
                       [](const SessionResult& s) { return !s.session.empty(); });
}

bool is_label(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), letter_or_digit);
}

std::string label_of(const std::string& text) {
    std::string label;
    std::copy_if(text.begin(), text.end(), std::back_inserter(label), letter_or_digit);
    return label;
}

Dataset write_dataset(const std::vector<std::string>& rawpaths, const std::string& outdir,
                      const Options& options, const Progress& progress) {
    Dataset dataset;
    for (const std::string& path : rawpaths)
        dataset.sessions.push_back({path, {}, {}, {}});
    if (const auto fault = options_fault(options))
        return with_outcome(std::move(dataset), Outcome::refused, *fault);
    // "out/" names the folder "out", as a shell's completion writes it.
    fs::path target(outdir);
    if (target.filename().empty() && target.has_parent_path())
        target = target.parent_path();
    if (const auto fault = outdir_fault(target))
        return with_outcome(std::move(dataset), Outcome::refused, *fault);

    std::vector<Candidate> ordered;
    for (std::size_t i = 0; i < rawpaths.size(); ++i) {
        std::string reason;
        if (auto facts = interchange::recording_facts(rawpaths[i], reason))
            ordered.push_back({i, *facts});
        else
            dataset.sessions[i].reason = reason;
    }
    if (ordered.empty())
        return with_outcome(std::move(dataset), Outcome::refused,
                            "none of the recordings can be read");
    std::sort(ordered.begin(), ordered.end(), earlier);
    if (const auto fault = course_fault(ordered, rawpaths))
        return with_outcome(std::move(dataset), Outcome::refused, *fault);
    // The protocol folder: the first session's raw file's parent.
    const std::string folder_name =
        fs::absolute(platform::resolve_path(rawpaths[ordered.front().given]))
            .parent_path()
            .filename()
            .string();
    const std::string task = options.task.empty() ? label_of(folder_name) : options.task;
    if (task.empty())
        return with_outcome(std::move(dataset), Outcome::refused,
                            "the protocol folder's name \"" +
                                platform::latin1_to_utf8(folder_name) +
                                "\" holds no letter or digit to name the task by: give a task "
                                "name");

    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // What an export that was stopped or killed left beside it goes first.
    platform::clear_partial_folders(parent);
    TempTree tree(platform::partial_name(parent));
    std::error_code ec;
    if (!fs::create_directory(tree.root(), ec))
        return with_outcome(std::move(dataset), Outcome::not_written,
                            "cannot make a folder in " + parent.string() + ": " + ec.message());
    Writer writer(tree, options, task);
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        const std::string& path = rawpaths[ordered[k].given];
        if (progress)
            progress(k, ordered.size(), path);
        if (!writer.add(path, ordered[k].facts, dataset.sessions[ordered[k].given]))
            return with_outcome(std::move(dataset), Outcome::not_written, tree.reason());
    }
    if (writer.sessions() == 0)
        return with_outcome(std::move(dataset), Outcome::refused,
                            "none of the recordings can be exported");
    if (!writer.finish() || !tree.name(target))
        return with_outcome(std::move(dataset), Outcome::not_written, tree.reason());
    dataset.path = outdir;
    return dataset;
}

} // namespace bids
