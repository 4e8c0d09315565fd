// Recordings exported as EDF+, judged by EDFlib's strict reader: no header fault, the values the
// raw-file readers give, and the annotations the export meant, each in the record that covers
// its onset.
#include "diskfull.hpp"
#include "edf_tals.hpp"
#include "edflib_reader.hpp"
#include "interchange/edf_export.hpp"
#include "longsession.hpp"
#include "platform/bytes.hpp"
#include "rawfile/streams.hpp"
#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;
using interchange::EdfOutcome;
using testsupport::edflib_read;
using testsupport::EdflibAnnotation;
using testsupport::TempFolder;

namespace {

constexpr int SECONDS = 10;
constexpr std::size_t FRAMES = SECONDS * 256;

// A raw recording of ten seconds: channel 1 at the clock rate (0.1 uV a step, site C3-A1) and
// channel 2 at a third of it (0.05 uV a step), both ending inside the last three-second record;
// the amplitude streams at 20 uV with an artifact of 90 uV at frames 700 to 709.
synth::RawContent two_channels() {
    synth::RawContent raw;
    raw.channels.resize(2);
    raw.channels[0].scalefactor = 0.1;
    raw.channels[1].scalefactor = 0.05;
    raw.channels[1].subset = 3;
    for (std::size_t at = 0; at < FRAMES; at += 1000) {
        std::vector<std::int16_t> block;
        for (std::size_t i = at; i < std::min(FRAMES, at + 1000); ++i)
            block.push_back(static_cast<std::int16_t>(i % 611 - 300));
        raw.channels[0].blocks.push_back(block);
    }
    // An empty block among them holds no sample.
    raw.channels[1].blocks = {
        std::vector<std::int16_t>(100, 3), {}, std::vector<std::int16_t>(FRAMES / 3 - 100, -7)};
    raw.channels[1].blocks.back().back() = 1234;
    raw.control_blocks = {{synth::site_record(0, 0, "C3-A1")}};
    raw.streams.assign(4, std::vector<std::int16_t>(FRAMES, 2000));
    for (std::size_t f = 0; f < FRAMES; ++f)
        raw.streams[2][f] = static_cast<std::int16_t>(f % 97 == 0 ? 0 : 1000 + f % 50);
    for (std::size_t f = 700; f < 710; ++f)
        raw.streams[0][f] = 9000;
    return raw;
}

// Its summary: threshold 60 uV from second 0, period 1 over seconds 2 to 5 and period 2 from
// second 8 for six seconds, past the end of the data.
std::string session_summary(int seconds = SECONDS,
                            std::vector<std::pair<int, int>> periods = {{2, 4}, {8, 6}}) {
    synth::sum::SessionSpec plan;
    plan.seconds = seconds;
    plan.periods = std::move(periods);
    return synth::sum::session(plan);
}

struct Written {
    std::string raw, eeg, amplitudes;
};

Written write_recording(const TempFolder& folder, const synth::RawContent& raw,
                        const std::string& sum, const std::string& name = "S1") {
    Written w{folder / (name + ".RAW"), folder / (name + ".edf"),
              folder / (name + "_amplitudes.edf")};
    testsupport::write_file(w.raw, synth::build_raw(raw).bytes);
    if (!sum.empty())
        testsupport::write_file(folder / (name + ".SUM"), sum);
    return w;
}

interchange::EdfExport export_to(const Written& w, interchange::EdfOptions options = {}) {
    return interchange::export_edf(w.raw, {w.eeg, w.amplitudes}, options);
}

std::map<std::string, EdflibAnnotation> by_text(const std::vector<EdflibAnnotation>& all) {
    std::map<std::string, EdflibAnnotation> out;
    for (const EdflibAnnotation& a : all)
        out.emplace(a.text, a);
    return out;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The stored samples of a channel as the readers give them, in digital steps.
std::vector<int> stored_samples(const std::string& raw, int channel) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<int> values;
    for (const std::string& segment : rawfile::rawread(in, channel).segments)
        for (std::size_t i = 0; i + 1 < segment.size(); i += 2)
            values.push_back(bytes::i16le_at(segment, i));
    return values;
}

std::vector<int> stored_stream(const std::string& raw, int stream) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<int> values;
    const auto block = rawfile::rawreadampl(in, stream);
    for (std::size_t i = 0; block && i < block->count; ++i)
        values.push_back(bytes::i16le_at(block->bytes, 2 * i));
    return values;
}

// `stored` followed by its last value up to `length`.
std::vector<int> padded(std::vector<int> stored, std::size_t length) {
    const int last = stored.empty() ? 0 : stored.back();
    stored.resize(length, last);
    return stored;
}

// The file's values as EDFlib reads them: the stored ones, then padding; the physical values d x
// gain within a millionth of a step (the gains here are exact).
void expect_signal(const std::string& file, int signal, const std::vector<int>& stored,
                   std::size_t length, double gain) {
    const auto digital = testsupport::edflib_digital(file, signal);
    const auto physical = testsupport::edflib_physical(file, signal);
    ASSERT_TRUE(digital && physical) << file;
    EXPECT_EQ(*digital, padded(stored, length)) << file << " signal " << signal;
    ASSERT_EQ(physical->size(), digital->size());
    for (std::size_t i = 0; i < digital->size(); ++i)
        ASSERT_NEAR((*physical)[i], (*digital)[i] * gain, gain * 1e-6) << file << " " << i;
}

// Every annotation lies in the record that covers its onset (the last for one past the end).
void expect_in_their_records(const std::string& file, double record_seconds) {
    const auto records = testsupport::record_tals(file);
    ASSERT_TRUE(records) << file;
    for (std::size_t r = 0; r < records->size(); ++r)
        for (std::size_t t = 1; t < (*records)[r].size(); ++t) {
            const double onset = std::stod((*records)[r][t].onset);
            const auto expected = std::min<std::size_t>(
                static_cast<std::size_t>(onset / record_seconds), records->size() - 1);
            EXPECT_EQ(r, expected) << file << " " << (*records)[r][t].texts.front();
        }
}

} // namespace

// Two channels at their own rates, in three-second records; the periods over exactly the frames
// the report averages (the second cut where the streams end), the artifact with its hold-off,
// the threshold and where each channel's data ends.
TEST(EdfExport, ChannelsAtTheirRatesWithTheSessionsMarks) {
    TempFolder folder;
    const Written w = write_recording(folder, two_channels(), session_summary());
    const std::string before = *testsupport::read_file(w.raw);
    const auto done = export_to(w);
    ASSERT_EQ(done.outcome, EdfOutcome::written) << done.reason;
    EXPECT_EQ(*testsupport::read_file(w.raw), before);
    EXPECT_EQ(done.marks, (std::array<int, 5>{2, 1, 0, 1, 2}));

    const auto eeg = edflib_read(w.eeg);
    ASSERT_EQ(eeg.error, "") << w.eeg;
    EXPECT_EQ(eeg.record_duration, 3.0);
    EXPECT_EQ(eeg.records, 4);
    ASSERT_EQ(eeg.signals.size(), 2u);
    EXPECT_EQ(trimmed(eeg.signals[0].label), "EEG C3-A1");
    EXPECT_EQ(trimmed(eeg.signals[1].label), "EEG ch2");
    EXPECT_EQ(trimmed(eeg.signals[0].dimension), "uV");
    EXPECT_EQ(eeg.signals[0].samples_per_record, 768);
    EXPECT_EQ(eeg.signals[1].samples_per_record, 256);
    EXPECT_EQ(eeg.patient_code, "CL0001");
    EXPECT_EQ(eeg.patient_name, "Test Client"); // EDFlib gives the subfield's "_" as blanks
    EXPECT_EQ(eeg.birthdate, "01 jan 1981");
    EXPECT_EQ(eeg.start_year, 2014);
    EXPECT_EQ(eeg.start_hour, 12);
    expect_signal(w.eeg, 0, stored_samples(w.raw, 0), 4 * 768, 0.1);
    expect_signal(w.eeg, 1, stored_samples(w.raw, 1), 4 * 256, 0.05);
    expect_in_their_records(w.eeg, 3.0);

    const auto marks = by_text(eeg.annotations);
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks.at("Period 1").onset, 2.0);
    EXPECT_EQ(marks.at("Period 1").duration, (3 * 256 + 1) / 256.0);
    EXPECT_EQ(marks.at("Period 2").onset, 8.0);
    EXPECT_EQ(marks.at("Period 2").duration, 2.0); // cut at frame 2560, as the report cuts it
    EXPECT_EQ(marks.at("Artifact").onset, 700 / 256.0);
    EXPECT_EQ(marks.at("Artifact").duration, (709 + 64 - 700) / 256.0);
    EXPECT_EQ(marks.at("Threshold 60 uV").onset, 0.0);
    EXPECT_EQ(marks.at("EEG data end EEG C3-A1").onset, 10.0);
    EXPECT_EQ(marks.at("EEG data end EEG C3-A1").duration, 2.0);
    // EDFlib keeps onsets in steps of 100 ns.
    EXPECT_NEAR(marks.at("EEG data end EEG ch2").onset, 853 * 3 / 256.0, 1e-7);

    const auto amplitudes = edflib_read(w.amplitudes);
    ASSERT_EQ(amplitudes.error, "") << w.amplitudes;
    EXPECT_EQ(amplitudes.record_duration, 1.0);
    EXPECT_EQ(amplitudes.records, SECONDS);
    ASSERT_EQ(amplitudes.signals.size(), 3u);
    EXPECT_EQ(trimmed(amplitudes.signals[1].label), "Theta amplitude");
    for (int s = 0; s < 3; ++s)
        expect_signal(w.amplitudes, s, stored_stream(w.raw, s == 0 ? 0 : s + 1), FRAMES, 0.01);
    EXPECT_EQ(by_text(amplitudes.annotations).count("Artifact"), 1u);
    expect_in_their_records(w.amplitudes, 1.0);
}

// A forced threshold finds the artifacts against itself: 100 uV leaves the 90 uV burst in.
TEST(EdfExport, AForcedThresholdIsTheOneTheArtifactsAreFoundWith) {
    TempFolder folder;
    const Written w = write_recording(folder, two_channels(), session_summary());
    const auto done = export_to(w, {100, false, std::nullopt});
    ASSERT_EQ(done.outcome, EdfOutcome::written) << done.reason;
    const auto marks = by_text(edflib_read(w.amplitudes).annotations);
    EXPECT_EQ(marks.count("Artifact"), 0u);
    EXPECT_EQ(marks.count("Threshold 100 uV (forced)"), 1u);
}

namespace {

// One record of every kind the suite logs, a text mark in Latin-1 among them, and one long
// after the data ends.
synth::RawContent every_record_kind() {
    synth::RawContent raw = two_channels();
    raw.clientname = "Zo\xEB M\xFCller";
    raw.control_blocks = {{synth::site_record(0, 0, "C3-A1"), synth::event_record(16, 256),
                           synth::key_record(300, 0x7A, 4), synth::threshold_record(0, 310, 62.5),
                           synth::text_record(0xF000, 512, "Zo\xEB moved"),
                           synth::event_record(15, 600), synth::event_record(17, 700),
                           synth::text_record(0xF130, 800, "user note"),
                           synth::event_record(20, 256 * 300)}};
    return raw;
}

} // namespace

TEST(EdfExport, ControlRecordsByNameAndTextMarksInUtf8) {
    TempFolder folder;
    const Written w = write_recording(folder, every_record_kind(), session_summary());
    const auto done = export_to(w);
    ASSERT_EQ(done.outcome, EdfOutcome::written) << done.reason;
    EXPECT_EQ(done.marks[static_cast<std::size_t>(interchange::MarkKind::event)], 8);
    const auto eeg = edflib_read(w.eeg);
    ASSERT_EQ(eeg.error, "");
    EXPECT_EQ(eeg.patient_name, "Zo  M ller");
    const auto marks = by_text(eeg.annotations);
    for (const char* text :
         {"Feedback start", "Key Alt+F11", "Stream 0 threshold set to 62.5",
          "Mark: Zo\xC3\xAB moved", "Reward", "Pause", "User mark: user note", "Event Quit"})
        EXPECT_EQ(marks.count(text), 1u) << text;
    EXPECT_EQ(marks.at("Feedback start").onset, 1.0);
    EXPECT_EQ(marks.at("Event Quit").onset, 300.0); // past the data: kept, in the last record
    expect_in_their_records(w.eeg, 3.0);
}

// De-identified: no name, code or birth date anywhere in the files, no text mark, the start on
// 1985-01-01 at its own time of day.
TEST(EdfExport, DeidentifiedFilesHoldNoneOfTheClientsIdentity) {
    TempFolder folder;
    synth::RawContent raw = every_record_kind();
    raw.clientcode = "CODE4711";
    raw.clientname = "Dana Secretname";
    raw.datecode = 700000; // 1917: outside EDF's years, which a de-identified file never is
    const Written w = write_recording(folder, raw, session_summary());
    EXPECT_EQ(export_to(w).outcome, EdfOutcome::unusable);
    const auto done = export_to(w, {0, true, std::nullopt});
    ASSERT_EQ(done.outcome, EdfOutcome::written) << done.reason;
    for (const std::string& file : {w.eeg, w.amplitudes}) {
        const auto read = edflib_read(file);
        ASSERT_EQ(read.error, "") << file;
        // EDFlib gives the code and birth date of "X", EDF+'s unknown, as empty.
        EXPECT_EQ(read.patient_code, "");
        EXPECT_EQ(read.patient_name, "X");
        EXPECT_EQ(read.birthdate, "");
        EXPECT_EQ(read.start_year, 1985);
        EXPECT_EQ(read.start_month, 1);
        EXPECT_EQ(read.start_day, 1);
        EXPECT_EQ(read.start_hour, 12);
        const std::string bytes = *testsupport::read_file(file);
        for (const char* secret : {"CODE4711", "Secretname", "Dana", "1981", "moved", "note"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << file << " holds " << secret;
        EXPECT_EQ(by_text(read.annotations).count("Reward"), 1u);
    }
}

// Recordings that cannot be exported are told with the reason; nothing is left behind and the
// recording stays as it was. An existing file is never replaced.
TEST(EdfExport, WhatCannotBeExportedIsToldAndLeavesNothing) {
    struct Case {
        const char* name;
        std::function<void(synth::RawContent&, std::string& sum)> change;
        EdfOutcome outcome;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"format 108", [](auto& raw, auto&) { raw.formatcode = 108; }, EdfOutcome::unusable,
         "has no amplitude streams"},
        {"clear subset bit", [](auto& raw, auto&) { raw.subset = 0; }, EdfOutcome::unusable,
         "has no amplitude streams"},
        {"no summary", [](auto&, auto& sum) { sum.clear(); }, EdfOutcome::unusable,
         "has no summary file"},
        {"bad summary", [](auto&, auto& sum) { sum = "SUMD but nothing else"; },
         EdfOutcome::unusable, "turns down"},
        {"no channel", [](auto& raw, auto&) { raw.channels.clear(); }, EdfOutcome::unusable,
         "has no EEG channel"},
        {"scale factor 0", [](auto& raw, auto&) { raw.channels[1].scalefactor = 0; },
         EdfOutcome::unusable, "channel 2 has a scale factor"},
        {"channel without data", [](auto& raw, auto&) { raw.channels[1].blocks.clear(); },
         EdfOutcome::unusable, "channel 2 cannot be read"},
        {"1984", [](auto& raw, auto&) { raw.datecode = 724641; }, EdfOutcome::unusable,
         "outside the years 1985 to 2084"},
        {"2085", [](auto& raw, auto&) { raw.datecode = 761167; }, EdfOutcome::unusable,
         "outside the years 1985 to 2084"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        synth::RawContent raw = two_channels();
        std::string sum = session_summary();
        c.change(raw, sum);
        const Written w = write_recording(folder, raw, sum);
        const auto files = testsupport::names_in(folder.path());
        const auto done = export_to(w);
        EXPECT_EQ(done.outcome, c.outcome) << c.name;
        EXPECT_NE(done.reason.find(c.reason), std::string::npos) << c.name << ": " << done.reason;
        EXPECT_EQ(testsupport::names_in(folder.path()), files) << c.name;
    }
}

// An amplitude chain that leads back to a block it passed is a damaged recording, told as such,
// not one whose streams have no frames.
TEST(EdfExport, AnAmplitudeChainThatLoopsBackIsTold) {
    TempFolder folder;
    const synth::RawContent raw = two_channels();
    const Written w = write_recording(folder, raw, session_summary());
    synth::BuiltRaw built = synth::build_raw(raw);
    synth::poke_u32(built.bytes, built.streams[1] + 10, built.streams[1]); // next: itself
    testsupport::write_file(w.raw, built.bytes);
    const auto files = testsupport::names_in(folder.path());
    const auto done = export_to(w);
    EXPECT_EQ(done.outcome, EdfOutcome::unusable);
    EXPECT_NE(done.reason.find(
                  "has damaged amplitude streams (the chain leads back to a block it passed)"),
              std::string::npos)
        << done.reason;
    EXPECT_EQ(testsupport::names_in(folder.path()), files);
}

TEST(EdfExport, NoOtherFileIsReplacedOrLeftHalfWritten) {
    TempFolder folder;
    const Written w = write_recording(folder, two_channels(), session_summary());
    testsupport::write_file(w.amplitudes, "mine");
    auto done = export_to(w);
    EXPECT_EQ(done.outcome, EdfOutcome::not_written);
    EXPECT_NE(done.reason.find("exists"), std::string::npos) << done.reason;
    EXPECT_EQ(*testsupport::read_file(w.amplitudes), "mine");
    EXPECT_FALSE(fs::exists(w.eeg));
    fs::remove(w.amplitudes);

    // A full disk: neither file, nor a temporary one.
    const auto files = testsupport::names_in(folder.path());
    EXPECT_EQ(testsupport::on_full_disk(
                  [&] { return export_to(w).outcome == EdfOutcome::not_written ? 0 : 1; }),
              0);
    EXPECT_EQ(testsupport::names_in(folder.path()), files);

    // A FIFO or a folder named as a recording cannot be opened; nothing waits on them.
    ASSERT_EQ(mkfifo((folder / "FIFO.RAW").c_str(), 0600), 0);
    fs::create_directory(folder / "DIR.RAW");
    for (const char* name : {"FIFO", "DIR"}) {
        done = interchange::export_edf(folder / (std::string(name) + ".RAW"),
                                       {folder / "a.edf", folder / "b.edf"}, {});
        EXPECT_EQ(done.outcome, EdfOutcome::unusable);
        EXPECT_EQ(done.reason, "cannot be opened: not a regular file");
    }
}

// 128 periods (the most a summary keeps) and thousands of artifact runs: every one an
// annotation, the annotation signal as large as its fullest record needs.
TEST(EdfExport, ManyPeriodsAndThousandsOfArtifactRuns) {
    TempFolder folder;
    constexpr int seconds = 1400;
    synth::RawContent raw = two_channels();
    const std::size_t frames = seconds * 256;
    raw.channels = {raw.channels[0]};
    raw.channels[0].blocks = {std::vector<std::int16_t>(frames, 5)};
    raw.streams.assign(4, std::vector<std::int16_t>(frames, 2000));
    for (std::size_t f = 0; f < frames; f += 70)
        raw.streams[0][f] = 9000; // an artifact every 70 frames: 6 of them are admitted
    std::vector<std::pair<int, int>> periods;
    for (int p = 0; p < 130; ++p)
        periods.emplace_back(1 + 10 * p, 9);
    const Written w = write_recording(folder, raw, session_summary(seconds, periods));
    const auto done = export_to(w);
    ASSERT_EQ(done.outcome, EdfOutcome::written) << done.reason;
    EXPECT_EQ(done.marks[0], 128);
    EXPECT_GT(done.marks[3], 3500); // 29 or 30 in each period of 2049 frames
    const auto read = edflib_read(w.amplitudes);
    ASSERT_EQ(read.error, "");
    int artifacts = 0, whole = 0;
    for (const EdflibAnnotation& a : read.annotations) {
        if (a.text != "Artifact")
            continue;
        ++artifacts;
        // An artifact and its hold-off, cut where a period ends.
        EXPECT_LE(a.duration, 64 / 256.0);
        whole += a.duration == 64 / 256.0;
    }
    EXPECT_EQ(artifacts, done.marks[3]);
    EXPECT_GE(whole, artifacts - 2 * 128);
    expect_in_their_records(w.amplitudes, 1.0);
}

// The demo suite's sessions and the benchmarks' 90-minute recording (four channels, one at half
// the clock rate, sites on two): EDFlib finds no fault, the values of every signal and as many
// annotations as the export wrote.
TEST(EdfExport, DemoAndNinetyMinuteRecordingsReadBackWhole) {
    TempFolder folder;
    std::vector<std::string> recordings{bench::write_recording(folder.path(), "REC90", 5400)};
    ASSERT_EQ(testsupport::run_program(TAMREL_DEMO, {folder / "demo"}).status, 0);
    for (const auto& entry : fs::directory_iterator(folder.path() / "demo/Clients/C1001/TBR"))
        if (entry.path().extension() == ".RAW")
            recordings.push_back(entry.path());
    ASSERT_GE(recordings.size(), 10u);
    for (const std::string& path : recordings) {
        const auto targets = interchange::default_targets(path, folder / "out");
        fs::create_directories(folder / "out");
        const auto done = interchange::export_edf(path, targets, {});
        ASSERT_EQ(done.outcome, EdfOutcome::written) << path << ": " << done.reason;
        const auto eeg = edflib_read(targets.eeg);
        const auto amplitudes = edflib_read(targets.amplitudes);
        ASSERT_EQ(eeg.error, "") << targets.eeg;
        ASSERT_EQ(amplitudes.error, "") << targets.amplitudes;
        std::ifstream in(path, std::ios::binary);
        const auto params = rawfile::rawparams(in);
        ASSERT_TRUE(params);
        for (std::size_t c = 0; c < eeg.signals.size(); ++c)
            expect_signal(
                targets.eeg, static_cast<int>(c), stored_samples(path, static_cast<int>(c)),
                static_cast<std::size_t>(eeg.signals[c].samples_in_file), (*params)[c + 1]);
        int written = 0;
        for (int count : done.marks)
            written += count;
        EXPECT_EQ(eeg.annotations.size() + amplitudes.annotations.size(),
                  static_cast<std::size_t>(2 * written - done.marks[4]))
            << path;
    }
}
