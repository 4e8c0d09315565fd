// The writer's bytes as the format fixes them, read back without any EDF library, so these run on
// every system; EDFlib's reader judges the same files in edflib_test.cpp.
#include "edf/edf.hpp"
#include "edf_files.hpp"
#include "edf_tals.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include "diskfull.hpp"

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using edftest::example_spec;
using edftest::write_pattern;
using testsupport::names_in;
using testsupport::read_file;
using testsupport::TempFolder;

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count of blanks.
std::string pad(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The brackets keep the number of texts visible: a time-keeping entry with its one empty text
// gives "[]", an entry without texts gives "".
std::string texts_of(const testsupport::RecordTal& tal) {
    std::string out;
    for (const auto& text : tal.texts)
        out += "[" + text + "]";
    return out;
}

TEST(EdfWriter, HeaderFieldsAsTheFormatFixesThem) {
    TempFolder folder;
    const std::string path = folder / "example.edf";
    ASSERT_EQ(write_pattern(path, example_spec()), "");
    // The header takes 256 bytes plus 256 for each of three signals, the annotation signal
    // included, so 1024. After the signal count each field appears three times in a row, once per
    // signal; the annotation signal has blank texts, the physical range -1 to 1 and the full
    // digital range.
    const std::string expected =
        pad("0", 8) + pad("MCH-0234567 F 02-MAY-1951 Haagse_Harry", 80) +
        pad("Startdate 02-MAR-2002 PSG-1234/2002 NN Telemetry03", 80) + "02.03.02" + "14.30.00" +
        pad("1024", 8) + pad("EDF+C", 44) + pad("10", 8) + pad("1", 8) + pad("3", 4) +
        pad("EEG Fpz-Cz", 16) + pad("EEG Pz-Oz", 16) + pad("EDF Annotations", 16) +
        repeat(pad("AgAgCl cup electrodes", 80), 2) + pad("", 80) + repeat(pad("uV", 8), 2) +
        pad("", 8) + repeat(pad("-3276.8", 8), 2) + pad("-1", 8) + repeat(pad("3276.7", 8), 2) +
        pad("1", 8) + repeat(pad("-32768", 8), 3) + repeat(pad("32767", 8), 3) +
        repeat(pad("HP:0.1Hz LP:75Hz", 80), 2) + pad("", 80) +
        // The fullest record's TALs are the last one's time-keeping entry, "+9\x14\x14\0": 3
        // samples of 2 bytes.
        repeat(pad("256", 8), 2) + pad("3", 8) + repeat(pad("", 32), 3);
    const auto bytes = read_file(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 1024), expected);

    // Each record: 256 samples of each signal, little-endian, then 6 bytes of annotations.
    const std::size_t record = 2 * 256 * 2 + 6;
    ASSERT_EQ(bytes->size(), 1024 + 10 * record);
    // The length is passed because the bytes begin with a NUL, at which a plain C string would
    // end.
    EXPECT_EQ(bytes->substr(1024, 4), std::string("\x00\x80\xff\x7f", 4)); // -32768, 32767
    const std::size_t second_signal = 1024 + 256 * 2;
    // pattern(1, 5) is (5 x 7919 + 4099) - 32768 = 10926, or 0x2aae, so byte 10 of the signal's
    // block holds 0xae and byte 11 holds 0x2a. The casts keep a byte above 0x7f from comparing as
    // a negative number where char is signed.
    const auto value = edftest::pattern(1, 5);
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[second_signal + 10]), value & 0xff);
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[second_signal + 11]), (value >> 8) & 0xff);
    // The entry itself is 5 bytes long, "+0", two \x14 and a NUL; a second NUL fills the third
    // two-byte sample.
    EXPECT_EQ(bytes->substr(1024 + record - 6, 6), std::string("+0\x14\x14\0\0", 6));
    EXPECT_EQ(bytes->substr(bytes->size() - 6), std::string("+9\x14\x14\0\0", 6));
    // The finished file is alone in its folder, so no temporary file has stayed behind.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"example.edf"});
}

// A signal at a third of 256 Hz: 3-second records, 7 of them (21 s).
edf::FileSpec third_rate_spec() {
    auto contents = example_spec();
    // The other signal has to go: its 256 samples a second would put 768 samples of it in each 3 s
    // record. With one signal and the annotations the header is 256 + 2 x 256 = 768 bytes, a
    // number the tests on this spec count from.
    contents.signals.resize(1);
    contents.signals[0].rate = {256, 3};
    contents.records = 7;
    return contents;
}

TEST(EdfWriter, EachAnnotationInTheRecordThatCoversItsOnsetAfterTheTimeKeepingEntry) {
    auto contents = third_rate_spec();
    // Given out of order; the record of 3 s ends just before 3.
    contents.annotations = {{20.5, 0.5, "near the end"},
                            {3, std::nullopt, "second record"},
                            {2.99609375, 0.00390625, "last frame of the first"},
                            {0, 21, "whole file"},
                            {25, 1, "past the end"},
                            {-1, std::nullopt, "before the start"},
                            {9, 1.5, "K\xc3\xa4se \x01mark\x14\x15\x7f"}};
    TempFolder folder;
    const std::string path = folder / "annotated.edf";
    ASSERT_EQ(write_pattern(path, contents), "");
    const auto records = testsupport::record_tals(path);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 7u);
    for (std::size_t r = 0; r < records->size(); ++r) {
        // The first entry of a record carries the record's own start, without a duration and with
        // one empty text; record 6 starts at "+18".
        const auto& first = (*records)[r].front();
        EXPECT_EQ(first.onset, "+" + std::to_string(3 * r));
        EXPECT_FALSE(first.duration);
        EXPECT_EQ(texts_of(first), "[]");
    }
    struct Expected {
        std::size_t record;
        std::string onset;
        std::optional<std::string> duration;
        std::string text;
    };
    // Listed by record and, within a record, by onset. Onsets carry a sign and no needless zeros.
    // The control bytes are gone from the text, among them \x14 and \x15, which separate the parts
    // of an entry, while the UTF-8 bytes stay, unlike in the header.
    const std::vector<Expected> expected = {
        {0, "-1", std::nullopt, "before the start"},
        {0, "+0", "21", "whole file"},
        {0, "+2.99609375", "0.00390625", "last frame of the first"},
        {1, "+3", std::nullopt, "second record"},
        {3, "+9", "1.5", "K\xc3\xa4se mark"},
        {6, "+20.5", "0.5", "near the end"},
        {6, "+25", "1", "past the end"},
    };
    std::vector<Expected> found;
    // Entry 0 is the time-keeping one, checked above, so the annotations start at 1.
    for (std::size_t r = 0; r < records->size(); ++r)
        for (std::size_t t = 1; t < (*records)[r].size(); ++t) {
            const auto& tal = (*records)[r][t];
            ASSERT_EQ(tal.texts.size(), 1u);
            found.push_back({r, tal.onset, tal.duration, tal.texts[0]});
        }
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].record, expected[i].record) << expected[i].text;
        EXPECT_EQ(found[i].onset, expected[i].onset);
        EXPECT_EQ(found[i].duration, expected[i].duration);
        EXPECT_EQ(found[i].text, expected[i].text);
    }
}

TEST(EdfWriter, TheAnnotationSignalIsSizedToTheFullestRecord) {
    auto contents = third_rate_spec();
    for (int i = 0; i < 100; ++i)
        contents.annotations.push_back({12 + i / 256.0, 1.0 / 256, "Artifact"});
    TempFolder folder;
    const std::string path = folder / "crowded.edf";
    ASSERT_EQ(write_pattern(path, contents), "");
    const auto records = testsupport::record_tals(path);
    ASSERT_TRUE(records);
    // The 100 artifacts and the time-keeping entry.
    EXPECT_EQ((*records)[4].size(), 101u); // 12 s is in the fifth record
    EXPECT_EQ((*records)[3].size(), 1u);
    EXPECT_EQ((*records)[5].size(), 1u);

    // The fullest record's TALs end in the signal's last two bytes: a NUL, and one more when
    // their length is odd.
    const auto bytes = read_file(path);
    ASSERT_TRUE(bytes);
    // The sample counts follow 216 bytes of earlier fields per signal (16 + 80 + 5 x 8 + 80), and
    // the first 8 belong to the ordinary signal. stoul() stops at the blanks that pad the number.
    const std::size_t samples = std::stoul(bytes->substr(256 + 2 * 216 + 8, 8));
    const std::size_t record = 256 * 2 + samples * 2;
    const std::string area = bytes->substr(768 + 4 * record + 256 * 2, samples * 2);
    // An entry ends in \x14 and a NUL. With an even total the last byte that is not NUL is second
    // from the end, with an odd total third from the end; anything earlier means that the signal
    // is larger than needed.
    EXPECT_GE(area.find_last_not_of('\0'), area.size() - 3);
    EXPECT_EQ(area.back(), '\0');
    // Records with nothing but a time-keeping entry take as many bytes as the fullest one, since a
    // signal has one sample count for the whole file.
    EXPECT_EQ(bytes->size(), 768 + 7 * record);
}

TEST(EdfWriter, HeaderTextsKeepToPrintableAsciiAndEverySubfieldStays) {
    auto contents = example_spec();
    // Blanks separate the subfields of the patient field, so a blank inside one becomes "_" and
    // the leading ones are dropped. A sex other than those known and a missing birth date are each
    // written as "X", which keeps the later subfields in their places.
    contents.patient = {"  ab cd", 'x', std::nullopt, "M\xc3\xbcller J\xfcrgen"};
    contents.recording.admincode = std::string(100, 'A');
    contents.recording.technician = "";
    contents.recording.equipment = "Amp 2\t(lab)";
    contents.signals[0].label = "  EEG\tC3 far too long a label";
    contents.signals[0].dimension = "\xb5V";
    TempFolder folder;
    const std::string path = folder / "texts.edf";
    ASSERT_EQ(write_pattern(path, contents), "");
    const auto bytes = read_file(path);
    ASSERT_TRUE(bytes);
    // Holds whether char is signed or not: a byte above 0x7f is either negative or greater than
    // 126.
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_TRUE((*bytes)[i] >= 32 && (*bytes)[i] <= 126) << "byte " << i;
    EXPECT_EQ(bytes->substr(8, 80), pad("ab_cd X X M__ller_J_rgen", 80));
    // The recording field is cut to 80 characters in its longest subfield: all five stay.
    EXPECT_EQ(bytes->substr(88, 80),
              "Startdate 02-MAR-2002 " + std::string(44, 'A') + " X Amp_2_(lab)");
    EXPECT_EQ(bytes->substr(256, 16), "EEG_C3 far too l");
    // The dimensions come after three labels of 16 and three transducer texts of 80 characters, 3
    // x 96 bytes.
    EXPECT_EQ(bytes->substr(256 + 3 * 96, 8), pad("_V", 8));
}

TEST(EdfWriter, StartDatesFrom1985To2084AreWrittenWithTwoDigitYears) {
    using namespace std::chrono;
    // Two digits cover a hundred years: 85 to 99 stand for 1985 to 1999 and 00 to 84 for 2000 to
    // 2084, so these two dates are the ends of the range.
    for (const auto& [date, text] : std::vector<std::pair<year_month_day, std::string>>{
             {year{1985} / January / 1, "01.01.85"}, {year{2084} / December / 31, "31.12.84"}}) {
        auto contents = example_spec();
        contents.recording.startdate = date;
        contents.recording.starttime = hours{23} + minutes{59} + seconds{59};
        TempFolder folder;
        ASSERT_EQ(write_pattern(folder / "dated.edf", contents), "");
        const auto bytes = read_file(folder / "dated.edf");
        // The date and the time are neighbouring fields of 8 characters, read here in one piece.
        EXPECT_EQ(bytes->substr(168, 16), text + "23.59.59");
    }
}

TEST(EdfWriter, ASpecTheFormatCannotHoldIsRefusedWithItsReasonAndNoFile) {
    using namespace std::chrono;
    struct Case {
        std::function<void(edf::FileSpec&)> change;
        std::string reason;
    };
    // Signals and annotations are numbered from 1 in the reasons, so signals[1] is "signal 2". The
    // dates can be built although the calendar lacks them, because year_month_day does not check
    // its parts.
    const std::vector<Case> cases = {
        {[](auto& s) { s.recording.startdate = year{1984} / December / 31; },
         "the start date 1984-12-31 lies outside 1985..2084, the years EDF's date field holds"},
        {[](auto& s) { s.recording.startdate = year{2085} / January / 1; },
         "the start date 2085-01-01 lies outside 1985..2084, the years EDF's date field holds"},
        {[](auto& s) { s.recording.startdate = year{2002} / February / 30; },
         "the start date 2002-02-30 is not a day of the calendar"},
        {[](auto& s) { s.recording.starttime = hours{24}; },
         "the start time 86400 s after midnight is not within a day"},
        {[](auto& s) { s.signals.clear(); }, "no ordinary signal"},
        {[](auto& s) { s.signals[1].gain = 0; },
         "signal 2 (EEG Pz-Oz): the gain 0 has no physical minimum and maximum of 8 characters "
         "that keep every stored value within half a step"},
        {[](auto& s) { s.signals[0].gain = 1000; },
         "signal 1 (EEG Fpz-Cz): the gain 1000 has no physical minimum and maximum of 8 "
         "characters that keep every stored value within half a step"},
        {[](auto& s) {
             s.signals[1].rate = {0, 1};
         },
         "signal 2 (EEG Pz-Oz): a rate of 0 samples in 1 s"},
        {[](auto& s) { s.records = 0; }, "no data record"},
        {[](auto& s) { s.records = 100000000; },
         "100000000 data records: the header counts at most 99999999"},
        {[](auto& s) {
             s.annotations = {{1, 1, "fine"}, {std::nan(""), std::nullopt, "lost"}};
         },
         "annotation 2 (lost): its onset or duration is no time"},
        {[](auto& s) {
             // A negative duration is refused, whereas a negative onset is accepted and put in the
             // first record.
             s.annotations = {{1, -1, "backwards"}};
         },
         "annotation 1 (backwards): its onset or duration is no time"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        // Every case starts from a fresh good spec, so its one change is what the reason has to
        // name.
        auto contents = example_spec();
        c.change(contents);
        EXPECT_EQ(write_pattern(folder / "refused.edf", contents), c.reason);
    }
    // The refusals come before anything is created, or clean up after themselves: not even a
    // temporary file is left.
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(EdfWriter, NeverOverAnExistingFileAndNothingLeftWhenNotFinished) {
    TempFolder folder;
    const std::string target = folder / "taken.edf";
    testsupport::write_file(target, "theirs");
    std::string reason;
    EXPECT_FALSE(edf::Writer::create(target, example_spec(), reason));
    EXPECT_EQ(reason, std::generic_category().message(EEXIST));
    EXPECT_EQ(read_file(target), "theirs");

    // A file that takes the name while the writer writes is kept, and the writing given up.
    const std::string raced = folder / "raced.edf";
    // The name is free at this point, so create() succeeds; the clash arises afterwards and has to
    // be noticed by finish().
    auto racing = edf::Writer::create(raced, example_spec(), reason);
    ASSERT_TRUE(racing) << reason;
    testsupport::write_file(raced, "theirs too");
    const std::vector<std::int16_t> values(256);
    // All ten records are written, so that finish() cannot fail for missing records instead of for
    // the taken name.
    for (int r = 0; r < 10; ++r)
        ASSERT_TRUE(racing->write_record({values, values})) << racing->reason();
    EXPECT_FALSE(racing->finish());
    EXPECT_FALSE(racing->reason().empty()); // the system's words, which Windows has its own of
    EXPECT_EQ(read_file(raced), "theirs too");
    // Removed so that the listing at the end can expect taken.edf alone.
    fs::remove(raced);

    EXPECT_EQ(write_pattern(folder / "missing/new.edf", example_spec()),
              std::generic_category().message(ENOENT));

    // Dropped part-way, or finished with records missing: nothing under any name.
    const std::string path = folder / "part.edf";
    {
        auto writer = edf::Writer::create(path, example_spec(), reason);
        ASSERT_TRUE(writer) << reason;
    }
    // Creating the same name again works because the dropped writer above left nothing under it.
    auto writer = edf::Writer::create(path, example_spec(), reason);
    ASSERT_TRUE(writer) << reason;
    const std::vector<std::int16_t> second(256), short_one(255);
    // A record of the wrong shape is refused as a whole and does not spoil the writer: the good
    // record below is still accepted, and finish() counts 1, not 3.
    EXPECT_FALSE(writer->write_record({second, short_one}));
    EXPECT_EQ(writer->reason(), "signal 2: 255 samples given for a record of 256");
    EXPECT_FALSE(writer->write_record({second}));
    EXPECT_EQ(writer->reason(), "1 signals given for a record of 2");
    EXPECT_TRUE(writer->write_record({second, second})) << writer->reason();
    EXPECT_FALSE(writer->finish());
    EXPECT_EQ(writer->reason(), "only 1 of 10 data records written");
    EXPECT_FALSE(writer->write_record({second, second}));
    // The writer is still alive here, so the clean-up was done by the failed finish() and not by
    // the destructor.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"taken.edf"});
}

TEST(EdfWriter, ARecordPastTheLastIsRefused) {
    auto contents = example_spec();
    contents.records = 1;
    TempFolder folder;
    std::string reason;
    auto writer = edf::Writer::create(folder / "one.edf", contents, reason);
    ASSERT_TRUE(writer) << reason;
    const std::vector<std::int16_t> values(256);
    EXPECT_TRUE(writer->write_record({values, values}));
    EXPECT_FALSE(writer->write_record({values, values}));
    EXPECT_EQ(writer->reason(), "all 1 data records are written already");
    // The refused record leaves the file finishable and adds no bytes to it: the size below is
    // that of the header and one record.
    EXPECT_TRUE(writer->finish()) << writer->reason();
    EXPECT_EQ(read_file(folder / "one.edf")->size(), 1024 + 2 * 256 * 2 + 6);
}

#ifndef _WIN32
// The exit status of `work` in a child process that runs as the unprivileged user "nobody" when
// the tests run as root, to whom a read-only folder refuses nothing.
int as_unprivileged_user(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        // The group is given up first, because after setuid() the process no longer has the right
        // to change it. Exit status 99 tells a failure here from the 0 or 1 that the work returns.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        // _exit() ends the child without running the test program's exit handlers or flushing
        // output buffers copied by fork(). A failed EXPECT in the child would not reach the
        // parent, so the work reports through its status.
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EdfWriter, AReadOnlyFolderOrAFullDiskLeavesNothingAndSaysWhy) {
    TempFolder folder;
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    // Group and others may pass through the outer folder, so the refusal comes from the locked
    // one. The owner keeps full rights, which the full-disk part below needs to write there.
    fs::permissions(folder.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const std::string denied = std::generic_category().message(EACCES);
    EXPECT_EQ(as_unprivileged_user([&] {
                  return write_pattern((locked / "new.edf").string(), example_spec()) == denied ? 0
                                                                                                : 1;
              }),
              0);
    EXPECT_TRUE(names_in(locked).empty());

    // Files may not grow past 8 bytes: the writing fails at the latest when the file is
    // flushed, and takes its temporary file with it.
    const std::string too_large = std::generic_category().message(EFBIG);
    // The comparison happens inside the work and comes back as 0 or 1, as with the read-only
    // folder.
    EXPECT_EQ(testsupport::on_full_disk([&] {
                  return write_pattern(folder / "full.edf", example_spec()) == too_large ? 0 : 1;
              }),
              0);
    // The locked folder made above is the one entry left; neither full.edf nor a temporary file
    // remains.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"locked"});
}
#endif

} // namespace
