// EDFlib's strict reader opens what the writer writes: header fields, values and annotations as
// meant, and refuses the same files with single bytes planted wrong.
#include "edf/edf.hpp"
#include "edf_files.hpp"
#include "edflib_reader.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using edftest::example_spec;
using edftest::pattern;
using edftest::write_pattern;
using testsupport::edflib_read;
using testsupport::TempFolder;

// Each signal's values as EDFlib reads them: the stored values themselves, and physical values
// within `error` of d x gain (rounding only, where the gain is exact).
void expect_values(const std::string& path, const edf::FileSpec& contents) {
    // A failed ASSERT here ends this helper but not the test that called it. The loops run over
    // the samples EDFlib returned, so both callers compare samples_in_file with the planned count
    // before they come here.
    for (std::size_t s = 0; s < contents.signals.size(); ++s) {
        const auto digital = testsupport::edflib_digital(path, static_cast<int>(s));
        const auto physical = testsupport::edflib_physical(path, static_cast<int>(s));
        ASSERT_TRUE(digital && physical);
        ASSERT_EQ(digital->size(), physical->size());
        const double gain = contents.signals[s].gain;
        // The fit is dereferenced unchecked: the file was written with the same gain, and the
        // writer refuses a gain that has no fit. For an exact gain max_error is 0 and just the
        // rounding allowance stays, 1e-10 for 0.1.
        const double error = edf::fit_gain(gain)->max_error + 1e-9 * std::fabs(gain);
        for (std::size_t i = 0; i < digital->size(); ++i) {
            // The index runs over the whole file, as write_pattern() counted it with record *
            // samples + i, so values that slip across a record's border or into the other signal
            // show up here.
            ASSERT_EQ((*digital)[i], pattern(s, i)) << "signal " << s << " sample " << i;
            ASSERT_NEAR((*physical)[i], (*digital)[i] * gain, error)
                << "signal " << s << " sample " << i;
        }
    }
}

TEST(EdflibReads, TheHeaderFieldsAndTheValues) {
    TempFolder folder;
    const std::string path = folder / "example.edf";
    const auto contents = example_spec();
    ASSERT_EQ(write_pattern(path, contents), "");
    const auto file = edflib_read(path);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.patient_code, "MCH-0234567");
    EXPECT_EQ(file.sex, "Female");
    EXPECT_EQ(file.birthdate, "02 may 1951");
    EXPECT_EQ(file.patient_name, "Haagse Harry"); // EDFlib shows "_" as a blank
    EXPECT_EQ(file.patient_additional.find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(file.admincode, "PSG-1234/2002");
    EXPECT_EQ(file.technician, "NN");
    EXPECT_EQ(file.equipment, "Telemetry03");
    EXPECT_EQ(file.recording_additional.find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(std::vector<int>({file.start_year, file.start_month, file.start_day, file.start_hour,
                                file.start_minute, file.start_second}),
              std::vector<int>({2002, 3, 2, 14, 30, 0}));
    EXPECT_EQ(file.record_duration, 1);
    EXPECT_EQ(file.records, 10);
    ASSERT_EQ(file.signals.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        const auto& signal = file.signals[s];
        // The label comes back with its padding to 16 characters: "EEG Fpz-Cz" has 10, so 6 blanks
        // follow.
        EXPECT_EQ(signal.label, contents.signals[s].label +
                                    std::string(16 - contents.signals[s].label.size(), ' '));
        EXPECT_EQ(signal.dimension, "uV      ");
        EXPECT_EQ(signal.physical_min, -3276.8);
        EXPECT_EQ(signal.physical_max, 3276.7);
        EXPECT_EQ(signal.digital_min, -32768);
        EXPECT_EQ(signal.digital_max, 32767);
        EXPECT_EQ(signal.samples_per_record, 256);
        EXPECT_EQ(signal.samples_in_file, 2560);
    }
    expect_values(path, contents);
}

TEST(EdflibReads, TwoSignalsAtTheirOwnRatesAndAnInexactGain) {
    auto contents = example_spec();
    contents.signals[1].rate = {256, 3}; // a third of the clock: records of 3 s
    contents.signals[1].gain = 0.06904;
    contents.records = 5;
    TempFolder folder;
    const std::string path = folder / "rates.edf";
    ASSERT_EQ(write_pattern(path, contents), "");
    const auto file = edflib_read(path);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.record_duration, 3);
    EXPECT_EQ(file.records, 5);
    ASSERT_EQ(file.signals.size(), 2u);
    // A record of 3 s holds 256 x 3 = 768 samples of the first signal and 256 of the second; five
    // records give 3840 and 1280.
    EXPECT_EQ(file.signals[0].samples_per_record, 768);
    EXPECT_EQ(file.signals[0].samples_in_file, 3840);
    EXPECT_EQ(file.signals[1].samples_per_record, 256);
    EXPECT_EQ(file.signals[1].samples_in_file, 1280);
    // -32768 x 0.06904 is -2262.30272. The minus sign takes one of the 8 characters, so the
    // minimum keeps two decimals, written without its last zero, while the maximum keeps three.
    EXPECT_EQ(file.signals[1].physical_min, -2262.3);
    EXPECT_EQ(file.signals[1].physical_max, 2262.234);
    expect_values(path, contents);
}

TEST(EdflibReads, TheAnnotationsAsMeant) {
    auto contents = example_spec();
    contents.records = 30;
    // The onsets are out of order, so the writer has to sort them. 2.99609375 is 3 - 1/256, still
    // in the third one-second record, and 29.5 lies in the thirtieth and last.
    contents.annotations = {{29.5, std::nullopt, "past the end"},
                            {0, 30, "Period 1"},
                            {2.99609375, 0.00390625, "Artifact"},
                            {7, std::nullopt, "Text mark: K\xc3\xa4se \xe2\x82\xac"}};
    // Many in one record: the annotation signal grows to hold them.
    for (int i = 0; i < 200; ++i)
        contents.annotations.push_back(
            {12 + i / 256.0, 1.0 / 256, "Artifact " + std::to_string(i)});
    TempFolder folder;
    const std::string path = folder / "annotated.edf";
    ASSERT_EQ(write_pattern(path, contents), "");
    const auto file = edflib_read(path);
    EXPECT_EQ(file.error, "");
    // The reader returns the annotations by onset, so the expected list gets the same order. No
    // two onsets are equal: the 200 artifacts start 1/256 s apart, from 12 to 12.77734375.
    std::vector<edf::Annotation> expected = contents.annotations;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.onset < b.onset; });
    ASSERT_EQ(file.annotations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& read = file.annotations[i];
        EXPECT_NEAR(read.onset, expected[i].onset, 1e-7) << expected[i].text; // EDFlib: 100 ns
        EXPECT_EQ(read.duration, expected[i].duration) << expected[i].text;
        EXPECT_EQ(read.text, expected[i].text);
    }
}

TEST(EdflibReads, HeaderTextsBeyondAsciiAndTheFirstAndLastYears) {
    using namespace std::chrono;
    for (const auto date : {year{1985} / January / 1, year{2084} / December / 31}) {
        auto contents = example_spec();
        contents.recording.startdate = date;
        // Blanks at the ends of the code are dropped and the one inside is stored as "_". The two
        // bytes \xc3\xbc become two marks and the lone byte \xfc one, which EDFlib shows as
        // blanks. Sex 0 and the missing birth date read back as empty texts.
        contents.patient = {" ab cd ", 0, std::nullopt, "M\xc3\xbcller J\xfcrgen"};
        // 100 characters overrun the 80 of the recording field. The cut has to fall in this
        // subfield, or the equipment after it would be lost.
        contents.recording.technician = std::string(100, 'T');
        contents.signals[0].label = "EEG\tC3 \xb5V";
        TempFolder folder;
        const std::string path = folder / "texts.edf";
        ASSERT_EQ(write_pattern(path, contents), "");
        const auto file = edflib_read(path);
        EXPECT_EQ(file.error, "");
        EXPECT_EQ(file.start_year, int(date.year()));
        EXPECT_EQ(file.patient_code, "ab cd");
        EXPECT_EQ(file.sex, "");
        EXPECT_EQ(file.birthdate, "");
        EXPECT_EQ(file.patient_name, "M  ller J rgen");
        EXPECT_EQ(file.equipment, "Telemetry03");
        // In a label a blank stays a blank, while the tab and the byte \xb5 turn into "_"; 9
        // characters and 7 blanks make 16.
        EXPECT_EQ(file.signals[0].label, "EEG_C3 _V       ");
    }
}

// A single byte changed at a known place of a good file: EDFlib refuses each, so its verdict on
// the good files means something.
TEST(EdflibRefuses, SingleByteFaultsPlantedInTheHeader) {
    TempFolder folder;
    const std::string good = folder / "good.edf";
    ASSERT_EQ(write_pattern(good, example_spec()), "");
    const auto bytes = testsupport::read_file(good);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(edflib_read(good).error, "");
    const std::size_t record = 2 * 256 * 2 + 6;
    struct Fault {
        std::string what;
        std::size_t offset;
        char byte;
    };
    // The header stores one field for the three signals in turn, then the next field. So the third
    // label starts at 256 + 2 x 16, and the digital maxima follow 3 x (16 + 80 + 8 + 8 + 8 + 8) =
    // 3 x 128 bytes of earlier fields. The last entry counts back from the end of the second
    // record, whose 6 annotation bytes begin with "+1".
    const std::vector<Fault> faults = {
        {"version", 0, '1'},
        {"a digit of the header's bytes", 185, '1'}, // "1024" -> "1124"
        {"the EDF+C reserved field", 196, 'D'},      // "EDF+D"
        {"the record count", 237, '1'},              // "10" -> "11"
        {"the signal count", 252, '4'},
        {"the annotation signal's label", 256 + 2 * 16, 'e'},
        {"a digital maximum", 256 + 3 * 128 + 4, '8'},                 // "32767" -> "32768"
        {"the start date's month", 171, '3'},                          // "02.13.02"
        {"a record's time-keeping entry", 1024 + 2 * record - 5, '5'}, // "+1" -> "+5"
    };
    for (const Fault& fault : faults) {
        std::string planted = *bytes;
        // A fault equal to the byte already there would leave a good file, and the refusal
        // expected below would prove nothing.
        ASSERT_NE(planted[fault.offset], fault.byte) << fault.what;
        planted[fault.offset] = fault.byte;
        const std::string path = folder / "planted.edf";
        std::filesystem::remove(path);
        testsupport::write_file(path, planted);
        EXPECT_NE(edflib_read(path).error, "") << fault.what;
    }
}

} // namespace
