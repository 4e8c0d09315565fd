// One client's course written as a BIDS dataset and read back: every EDF+ file opens in EDFlib's
// reader, events.tsv holds exactly the EEG file's annotations, the tables date the sessions as
// the EDF headers do under one shift, and a de-identified dataset holds nothing of who the client
// is. Bad input writes nothing, a full disk leaves nothing.
#include "bids/dataset.hpp"
#include "diskfull.hpp"
#include "edf_tals.hpp"
#include "edflib_reader.hpp"
#include "interchange/edf_export.hpp"
#include "platform/partialfiles.hpp"
#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

using Row = std::map<std::string, std::string>;

// The rows of a TSV file by its header's column names; a line with another number of cells
// fails the test.
std::vector<Row> read_tsv(const fs::path& file) {
    const auto text = testsupport::read_file(file);
    EXPECT_TRUE(text) << file;
    std::vector<Row> rows;
    if (!text)
        return rows;
    EXPECT_EQ(text->back(), '\n') << file;
    EXPECT_EQ(text->find('\r'), std::string::npos) << file;
    std::istringstream in(*text);
    std::vector<std::string> columns;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cells_in(line);
        for (std::string cell; std::getline(cells_in, cell, '\t');)
            cells.push_back(cell);
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        EXPECT_EQ(cells.size(), columns.size()) << file << ": " << line;
        Row row;
        for (std::size_t i = 0; i < std::min(cells.size(), columns.size()); ++i)
            row[columns[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

nlohmann::json read_json(const fs::path& file) {
    return nlohmann::json::parse(testsupport::read_file(file).value_or("null"));
}

std::string two_digits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// "YYYY-MM-DDThh:mm:ss" of an EDF file's start, as EDFlib reads it.
std::string start_of(const testsupport::EdflibFile& edf) {
    return std::to_string(edf.start_year) + "-" + two_digits(edf.start_month) + "-" +
           two_digits(edf.start_day) + "T" + two_digits(edf.start_hour) + ":" +
           two_digits(edf.start_minute) + ":" + two_digits(edf.start_second);
}

std::chrono::sys_days day_of(const std::string& acq_time) {
    int y = 0;
    unsigned m = 0, d = 0;
    std::sscanf(acq_time.c_str(), "%d-%u-%u", &y, &m, &d);
    return std::chrono::sys_days{std::chrono::year_month_day{
        std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}};
}

// onset, duration and text of every annotation the file's TALs hold (the records' time-keeping
// entries left out), sorted.
std::vector<std::string> tal_rows(const std::string& edf) {
    std::vector<std::string> rows;
    const auto records = testsupport::record_tals(edf);
    EXPECT_TRUE(records) << edf;
    for (const auto& record : records.value_or(std::vector<std::vector<testsupport::RecordTal>>{}))
        for (std::size_t t = 1; t < record.size(); ++t)
            for (const std::string& text : record[t].texts)
                rows.push_back(record[t].onset.substr(1) + "\t" +
                               record[t].duration.value_or("n/a") + "\t" + text);
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> event_rows(const fs::path& events) {
    std::vector<std::string> rows;
    for (const Row& row : read_tsv(events))
        rows.push_back(row.at("onset") + "\t" + row.at("duration") + "\t" + row.at("value"));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every file under `folder`, as bytes, by path.
std::map<std::string, std::string> every_file(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = testsupport::read_file(entry.path()).value_or("");
    return files;
}

void expect_none_of(const fs::path& dataset, const std::vector<std::string>& secrets) {
    for (const auto& [path, bytes] : every_file(dataset))
        for (const std::string& secret : secrets)
            EXPECT_EQ(bytes.find(secret), std::string::npos) << path << " holds " << secret;
}

std::vector<std::string> demo_recordings(const TempFolder& folder) {
    EXPECT_EQ(testsupport::run_program(TAMREL_DEMO, {folder / "demo"}).status, 0);
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder.path() / "demo/Clients/C1001/TBR"))
        if (entry.path().extension() == ".RAW")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The session's files checked against each other; answers its acq_time.
std::string check_session(const fs::path& dataset, const std::string& sub, const std::string& ses,
                          const std::string& task = "TBR") {
    const std::string stem = sub + "_" + ses + "_task-" + task;
    const fs::path eeg_file = dataset / sub / ses / "eeg" / (stem + "_eeg.edf");
    const fs::path amplitudes = dataset / "derivatives/recompute-averages" / sub / ses / "eeg" /
                                (stem + "_desc-amplitudes_eeg.edf");
    const auto eeg = testsupport::edflib_read(eeg_file.string());
    EXPECT_EQ(eeg.error, "") << eeg_file;
    EXPECT_EQ(testsupport::edflib_read(amplitudes.string()).error, "") << amplitudes;

    // The events are the EEG file's annotations, its padding marks included.
    const auto events = event_rows(dataset / sub / ses / "eeg" / (stem + "_events.tsv"));
    EXPECT_EQ(events, tal_rows(eeg_file.string())) << ses;
    EXPECT_GT(events.size(), 3u);
    EXPECT_EQ(eeg.annotations.size(), events.size());

    const auto scans = read_tsv(dataset / sub / ses / (sub + "_" + ses + "_scans.tsv"));
    EXPECT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans.at(0).at("filename"), "eeg/" + stem + "_eeg.edf");
    EXPECT_EQ(scans.at(0).at("acq_time"), start_of(eeg)) << ses;

    const auto channels = read_tsv(dataset / sub / ses / "eeg" / (stem + "_channels.tsv"));
    EXPECT_EQ(channels.size(), eeg.signals.size());
    const auto sidecar = read_json(dataset / sub / ses / "eeg" / (stem + "_eeg.json"));
    EXPECT_EQ(sidecar["TaskName"], task);
    EXPECT_EQ(sidecar["EEGChannelCount"], eeg.signals.size());
    EXPECT_EQ(sidecar["RecordingDuration"], eeg.records * eeg.record_duration);
    return scans.at(0).at("acq_time");
}

} // namespace

// The demo client's ten sessions, de-identified and not: ses-01 to ses-10 in date order, each
// checked as above; the sessions table dates them as the EDF headers do, all moved by one shift
// (none without de-identification, the first session to 1985-01-01 with it).
TEST(BidsDataset, DemoCourseReadsBackWhole) {
    TempFolder folder;
    const std::vector<std::string> recordings = demo_recordings(folder);
    ASSERT_EQ(recordings.size(), 10u);
    for (const bool deidentify : {false, true}) {
        const std::string outdir = folder / (deidentify ? "anonymous" : "named");
        bids::Options options;
        options.subject = "01";
        options.deidentify = deidentify;
        const bids::Dataset dataset = bids::write_dataset(recordings, outdir, options);
        ASSERT_EQ(dataset.outcome, bids::Outcome::written) << dataset.reason;
        EXPECT_TRUE(dataset.ok());
        EXPECT_EQ(dataset.path, outdir);

        const auto sessions = read_tsv(fs::path(outdir) / "sub-01/sub-01_sessions.tsv");
        ASSERT_EQ(sessions.size(), 10u);
        std::optional<std::chrono::days> shift;
        for (std::size_t i = 0; i < 10; ++i) {
            const std::string ses = "ses-" + two_digits(static_cast<int>(i) + 1);
            EXPECT_EQ(dataset.sessions[i].session, ses); // the demo's names are in date order
            EXPECT_EQ(sessions[i].at("session_id"), ses);
            EXPECT_EQ(sessions[i].at("acq_time"), check_session(outdir, "sub-01", ses));
            std::string reason;
            const auto facts = interchange::recording_facts(recordings[i], reason);
            ASSERT_TRUE(facts) << reason;
            const auto moved =
                std::chrono::sys_days{facts->startdate} - day_of(sessions[i].at("acq_time"));
            if (!shift)
                shift = moved;
            EXPECT_EQ(moved, *shift) << ses;
            const auto periods =
                read_tsv(fs::path(outdir) / "derivatives/recompute-averages/sub-01" / ses / "eeg" /
                         ("sub-01_" + ses + "_task-TBR_periods.tsv"));
            ASSERT_FALSE(periods.empty());
            EXPECT_EQ(periods[0].at("file"),
                      "sub-01/" + ses + "/eeg/sub-01_" + ses + "_task-TBR_eeg.edf");
            EXPECT_EQ(periods[0].at("date"), sessions[i].at("acq_time").substr(0, 10));
        }
        EXPECT_EQ(sessions[0].at("acq_time").substr(0, 10),
                  deidentify ? "1985-01-01" : "2026-09-08");
        if (!deidentify) {
            EXPECT_EQ(*shift, std::chrono::days{0});
        }

        const auto trend = read_tsv(
            fs::path(outdir) / "derivatives/recompute-averages/sub-01/sub-01_task-TBR_trend.tsv");
        EXPECT_EQ(trend.size(), 10u);
        const auto slope = read_tsv(
            fs::path(outdir) / "derivatives/recompute-averages/sub-01/sub-01_task-TBR_slope.tsv");
        ASSERT_EQ(slope.size(), 1u);
        EXPECT_EQ(slope[0].at("direction"), "falling");
        const auto eeg = testsupport::edflib_read(
            (fs::path(outdir) / "sub-01/ses-01/eeg/sub-01_ses-01_task-TBR_eeg.edf").string());
        EXPECT_EQ(eeg.patient_code, deidentify ? "" : "C1001");
        if (deidentify) {
            expect_none_of(outdir,
                           {"C1001", "Ada", "Demo", "1981-01-01", "01-JAN-1981", "2026-", "-2026"});
        }
    }
}

namespace {

constexpr int SECONDS = 40;

struct Recording {
    std::string name;
    std::uint32_t datecode = 740000; // 2027-01-19
    std::uint32_t timecode = 36000;
    std::string code = "CODE4711";
    bool with_summary = true;
};

// A short session of a client who can be told by name, code, GUID, birth date and a text mark.
std::string write_recording(const fs::path& folder, const Recording& r) {
    synth::RawContent raw;
    raw.datecode = r.datecode;
    raw.timecode = r.timecode;
    raw.clientcode = r.code;
    raw.clientname = "Dana Secretname";
    raw.xguid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    raw.birthdate = 705000; // 1931-03-24
    raw.bsex = 'F';
    // The second channel at a third of the clock rate: records of three seconds, which both
    // channels' data end before the last one does.
    raw.channels.resize(2);
    raw.channels[0].scalefactor = 0.1;
    raw.channels[0].blocks = {std::vector<std::int16_t>(SECONDS * 256, 7)};
    raw.channels[1].scalefactor = 0.1;
    raw.channels[1].subset = 3;
    raw.channels[1].blocks = {std::vector<std::int16_t>(SECONDS * 256 / 3, -7)};
    raw.control_blocks = {{synth::site_record(0, 0, "C3-A1"), synth::site_record(1, 0, "C4-A1"),
                           synth::text_record(0xF000, 512, "Dana moved"),
                           synth::event_record(16, 256)}};
    raw.streams.assign(4, std::vector<std::int16_t>(SECONDS * 256, 2000));
    const fs::path path = folder / (r.name + ".RAW");
    testsupport::write_file(path, synth::build_raw(raw).bytes);
    if (r.with_summary) {
        synth::sum::SessionSpec plan;
        plan.header.datecode = r.datecode;
        plan.header.timecode = r.timecode;
        plan.header.cid = r.code;
        plan.header.cfull = "Dana Secretname";
        plan.seconds = SECONDS;
        plan.periods = {{2, 10}, {20, 10}};
        testsupport::write_file(folder / (r.name + ".SUM"), synth::sum::session(plan));
    }
    return path.string();
}

// Three sessions a week apart in the protocol folder "Beta-1".
std::vector<std::string> course(const TempFolder& folder) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(
            write_recording(folder.path() / "Beta-1", {"S" + std::to_string(i), 740000u + 7u * i}));
    return paths;
}

bids::Options options_for(const std::string& subject, bool deidentify = true) {
    bids::Options options;
    options.subject = subject;
    options.deidentify = deidentify;
    return options;
}

} // namespace

// De-identified: no name, code, GUID, birth date, true date or text mark in any file; the age
// capped at 89. Without: the true age. The task is the protocol folder's name made a label; the
// reference is the sites' common one.
TEST(BidsDataset, DeidentifiedDatasetHoldsNothingOfWhoTheClientIs) {
    TempFolder folder;
    const auto paths = course(folder);
    for (const bool deidentify : {true, false}) {
        const std::string out = folder / (deidentify ? "anonymous" : "named");
        auto options = options_for("X7", deidentify);
        options.line_frequency = 60;
        const auto dataset = bids::write_dataset(paths, out, options);
        ASSERT_TRUE(dataset.ok()) << dataset.reason;
        const auto participants = read_tsv(fs::path(out) / "participants.tsv");
        ASSERT_EQ(participants.size(), 1u);
        EXPECT_EQ(participants[0].at("participant_id"), "sub-X7");
        EXPECT_EQ(participants[0].at("sex"), "F");
        EXPECT_EQ(participants[0].at("age"), deidentify ? "89" : "95");
        const fs::path eeg = fs::path(out) / "sub-X7/ses-02/eeg";
        const auto sidecar = read_json(eeg / "sub-X7_ses-02_task-Beta1_eeg.json");
        EXPECT_EQ(sidecar["EEGReference"], "A1");
        EXPECT_EQ(sidecar["PowerLineFrequency"], 60);
        EXPECT_EQ(sidecar.size(), 8u);
        const auto events = event_rows(eeg / "sub-X7_ses-02_task-Beta1_events.tsv");
        const bool has_mark = std::any_of(events.begin(), events.end(), [](const auto& row) {
            return row.find("Mark: Dana moved") != std::string::npos;
        });
        EXPECT_EQ(has_mark, !deidentify);
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const auto& row) {
                                    return row.find("EEG data end EEG C") != std::string::npos;
                                }),
                  2);
        EXPECT_EQ(
            read_tsv(eeg / "sub-X7_ses-02_task-Beta1_channels.tsv").at(1).at("sampling_frequency"),
            "85.333333");
        check_session(out, "sub-X7", "ses-02", "Beta1");
    }
    expect_none_of(folder / "anonymous", {"CODE4711", "Secretname", "Dana", "0F1E2D3C", "4B5A-6978",
                                          "1931", "2027-01", "2027-02", "-2027", "19.01.27"});
}

// Input that cannot make one dataset is refused before anything is written: OUTDIR is not made
// and the folder around it holds what it held.
TEST(BidsDataset, BadInputIsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const TempFolder&, std::vector<std::string>&, bids::Options&)> change;
        const char* reason;
    };
    const auto not_label = "is not a BIDS label";
    const std::vector<Case> cases{
        {"space", [](auto&, auto&, auto& o) { o.subject = "a b"; }, not_label},
        {"dash", [](auto&, auto&, auto& o) { o.subject = "a-b"; }, not_label},
        {"underscore", [](auto&, auto&, auto& o) { o.subject = "a_b"; }, not_label},
        {"empty", [](auto&, auto&, auto& o) { o.subject = ""; }, not_label},
        {"task", [](auto&, auto&, auto& o) { o.task = "T 1"; }, "the task name \"T 1\""},
        {"line frequency", [](auto&, auto&, auto& o) { o.line_frequency = 55; }, "give 50 or 60"},
        {"two clients",
         [](const TempFolder& f, auto& paths, auto&) {
             paths.push_back(write_recording(f.path() / "Beta-1", {"OTHER", 740100, 0, "C9"}));
         },
         "are of different clients"},
        {"same start",
         [](const TempFolder& f, auto& paths, auto&) {
             paths.push_back(write_recording(f.path() / "Beta-1", {"AGAIN", 740007}));
         },
         "start at the same time (2027-01-26T10:00:00)"},
        {"nothing exportable",
         [](const TempFolder& f, auto& paths, auto&) {
             paths = {write_recording(f.path() / "Beta-1", {"NOSUM", 740000, 0, "C", false}),
                      f / "Beta-1/MISSING.RAW"};
         },
         "none of the recordings can be exported"},
        {"no protocol label",
         [](const TempFolder& f, auto& paths, auto&) {
             paths = {write_recording(f.path() / "+-+", {"S"})};
         },
         "holds no letter or digit"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto paths = course(folder);
        auto options = options_for("01");
        c.change(folder, paths, options);
        const auto before = testsupport::names_in(folder.path());
        const auto dataset = bids::write_dataset(paths, folder / "out", options);
        EXPECT_EQ(dataset.outcome, bids::Outcome::refused) << c.name;
        EXPECT_NE(dataset.reason.find(c.reason), std::string::npos)
            << c.name << ": " << dataset.reason;
        EXPECT_EQ(testsupport::names_in(folder.path()), before) << c.name;
        EXPECT_FALSE(dataset.ok());
    }

    // An OUTDIR with anything in it is never merged into; a file is never replaced.
    TempFolder folder;
    const auto paths = course(folder);
    testsupport::write_file(folder / "full/mine.txt", "mine");
    testsupport::write_file(folder / "file", "mine");
    for (const char* taken : {"full", "file"}) {
        const auto before = testsupport::names_in(folder.path());
        const auto dataset = bids::write_dataset(paths, folder / taken, options_for("01"));
        EXPECT_EQ(dataset.outcome, bids::Outcome::refused) << taken;
        EXPECT_EQ(testsupport::names_in(folder.path()), before);
    }
    EXPECT_EQ(testsupport::names_in(folder.path() / "full"), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(*testsupport::read_file(folder / "file"), "mine");

    // An empty folder is taken, also named with a separator at its end.
    fs::create_directory(folder.path() / "empty");
    for (const char* name : {"empty", "new/"}) {
        EXPECT_TRUE(bids::write_dataset(paths, folder / name, options_for("01")).ok()) << name;
        EXPECT_TRUE(fs::exists(folder.path() / name / "sub-01/ses-03")) << name;
    }
}

// A recording that cannot be exported is named with its reason and the others written, their
// sessions numbered without a gap, the first one written dated 1985-01-01 even when an earlier
// recording was left out; each recording is told to the progress callback first, in date order.
TEST(BidsDataset, ASessionThatCannotBeExportedIsNamedAndTheRestWritten) {
    TempFolder folder;
    auto paths = course(folder);
    paths.insert(paths.begin() + 1, write_recording(folder.path() / "Beta-1",
                                                    {"NOSUM", 739990, 0, "CODE4711", false}));
    paths.push_back(folder / "Beta-1/MISSING.RAW");
    std::vector<std::string> told;
    const auto dataset =
        bids::write_dataset(paths, folder / "out", options_for("01"),
                            [&](std::size_t index, std::size_t count, const std::string& path) {
                                EXPECT_EQ(index, told.size());
                                EXPECT_EQ(count, 4u);
                                told.push_back(path);
                            });
    ASSERT_EQ(dataset.outcome, bids::Outcome::written) << dataset.reason;
    EXPECT_FALSE(dataset.ok());
    EXPECT_EQ(told, (std::vector<std::string>{paths[1], paths[0], paths[2], paths[3]}));
    std::vector<std::string> sessions;
    for (const auto& s : dataset.sessions)
        sessions.push_back(s.session);
    EXPECT_EQ(sessions, (std::vector<std::string>{"ses-01", "", "ses-02", "ses-03", ""}));
    EXPECT_NE(dataset.sessions[1].reason.find("has no summary file"), std::string::npos)
        << dataset.sessions[1].reason;
    EXPECT_NE(dataset.sessions[4].reason.find("cannot be opened"), std::string::npos)
        << dataset.sessions[4].reason;
    EXPECT_EQ(testsupport::names_in(folder.path() / "out/sub-01"),
              (std::vector<std::string>{"ses-01", "ses-02", "ses-03", "sub-01_sessions.tsv"}));
    const auto written = read_tsv(folder.path() / "out/sub-01/sub-01_sessions.tsv");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].at("acq_time"), "1985-01-01T10:00:00");
    EXPECT_EQ(written[2].at("acq_time"), "1985-01-15T10:00:00");
}

// A disk that fills midway: no dataset under the name and no temporary folder beside it.
TEST(BidsDataset, AFullDiskLeavesNoDatasetAndNoTemporaryFolder) {
    TempFolder folder;
    const auto paths = course(folder);
    const auto before = testsupport::names_in(folder.path());
    EXPECT_EQ(testsupport::on_full_disk([&] {
                  const auto dataset =
                      bids::write_dataset(paths, folder / "out", options_for("01"));
                  return dataset.outcome == bids::Outcome::not_written ? 0 : 1;
              }),
              0);
    EXPECT_EQ(testsupport::names_in(folder.path()), before);
}

// A dataset's temporary folder that a stopped or killed process left is removed by the next
// dataset written beside it; a running process's folder and other names stay.
TEST(BidsDataset, ATemporaryFolderLeftBehindIsClearedByTheNext) {
    TempFolder folder;
    const auto paths = course(folder);
    // This machine's temporary names: ".tamrel-<host>-<pid>-<n>.partial".
    const std::string own = platform::partial_name(folder.path()).filename().string();
    const std::string start = own.substr(0, own.rfind('-', own.rfind('-') - 1) + 1);
    const std::string running = start + std::to_string(getppid()) + "-1.partial";
    const std::string gone = start + "999999999-1.partial"; // no process has that number
    for (const std::string& name : {running, gone, std::string(".tamrel-other.partial")})
        testsupport::write_file(folder / (name + "/sub-01/ses-01/eeg/x.edf"), "left");
    testsupport::write_file(folder / (start + "999999999-2.partial"), "a file: not ours");
    EXPECT_TRUE(bids::write_dataset(paths, folder / "out", options_for("01")).ok());
    EXPECT_FALSE(fs::exists(folder.path() / gone));
    for (const std::string& name :
         {running, std::string(".tamrel-other.partial"), start + "999999999-2.partial"})
        EXPECT_TRUE(fs::exists(folder.path() / name)) << name;
}

// tamrel-avg bids: JSON with the dataset and each recording's session; a bad label or line
// frequency is bad usage, a refused dataset or a recording left out fails the command.
TEST(BidsCommand, ExitStatusAndOutput) {
    TempFolder folder;
    auto paths = course(folder);
    auto args = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> all{"bids", folder / out};
        all.insert(all.end(), paths.begin(), paths.end());
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    auto run =
        testsupport::run_program(TAMREL_AVG, args("out", {"--subject", "01", "--deidentify"}));
    EXPECT_EQ(run.status, 0) << run.errors;
    const auto json = nlohmann::json::parse(run.output);
    EXPECT_EQ(json["dataset"], folder / "out");
    EXPECT_EQ(json["recordings"][2]["session"], "ses-03");
    EXPECT_EQ(
        read_tsv(folder.path() / "out/sub-01/ses-01/sub-01_ses-01_scans.tsv").at(0).at("acq_time"),
        "1985-01-01T10:00:00");
    // The per-period figures are report --csv's, from its threshold column on.
    const auto csv = testsupport::run_program(TAMREL_AVG, {"report", "--csv", paths[1]});
    std::istringstream csv_lines(csv.output);
    std::string line;
    std::getline(csv_lines, line); // the header
    const auto periods =
        read_tsv(folder.path() / "out/derivatives/recompute-averages/sub-01/ses-02/eeg/"
                                 "sub-01_ses-02_task-Beta1_periods.tsv");
    ASSERT_EQ(periods.size(), 2u);
    for (const Row& row : periods) {
        ASSERT_TRUE(std::getline(csv_lines, line));
        std::string figures;
        for (const char* column :
             {"threshold", "period", "T", "B", "TBR", "Raw", "sd", "TotalT", "TotalB", "TotalTBR",
              "tcnt", "bcnt", "samp", "admitted", "artifacts"})
            figures += "," + row.at(column);
        EXPECT_EQ(line.substr(line.find(",session") + 8), figures);
        EXPECT_EQ(row.at("date"), "1985-01-08");
    }

    for (const auto& bad :
         std::vector<std::vector<std::string>>{{"--subject", "a-b"},
                                               {"--subject", "01", "--task", "x_y"},
                                               {"--subject", "01", "--line-frequency", "55"},
                                               {}}) {
        run = testsupport::run_program(TAMREL_AVG, args("bad", bad));
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_FALSE(fs::exists(folder.path() / "bad"));
    }

    run = testsupport::run_program(TAMREL_AVG, args("out", {"--subject", "01"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no dataset written: " + (folder / "out") + " is not empty"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(nlohmann::json::parse(run.output)["dataset"], nullptr);

    paths.push_back(folder / "Beta-1/MISSING.RAW");
    run = testsupport::run_program(TAMREL_AVG, args("part", {"--subject", "01"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("MISSING.RAW not exported: cannot be opened"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(fs::exists(folder.path() / "part/sub-01/ses-03"));
}
