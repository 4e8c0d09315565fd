// The exit status of every subcommand: 0 done, 1 an input that cannot be used (for report and
// trend: a file that gave a failure line), 2 bad usage.
#include "averaging/averaging.hpp"
#include "run_program.hpp"
#include "synth/clientbuilder.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using testsupport::run_program;

namespace {

// One command line and what it must give. Trailing fields may be left out, and an omitted text is
// a demand too: a row of arguments and status 0 alone says that the command succeeds and both
// streams stay empty.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string printed = {}; // found on standard output; empty: nothing is printed there
    std::string told = {};    // found on standard error; empty: nothing is told there
};

// Whether a stream holds what a row expects: the text somewhere in it, or nothing at all.
::testing::AssertionResult holds(const std::string& stream, const std::string& expected) {
    // The empty case needs its own branch, since find("") succeeds at position 0 of any stream and
    // would let unexpected output pass.
    if (expected.empty() ? stream.empty() : stream.find(expected) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (expected.empty() ? "expected nothing" : "expected \"" + expected + "\"") << " in\n"
           << stream;
}

// GoogleTest makes a new fixture object for each test, so every test gets its own suite and
// scratch folders. A test may therefore put files or folders in the way without disturbing the
// others.
class ExitStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on the
        // demo files being there.
        ASSERT_EQ(run_program(TAMREL_DEMO, {suite.path().string()}).status, 0);
        synth::RawContent content;
        content.channels.resize(1);
        // T.RAW holds 400 samples, numbered 0 to 399. The trim rows lean on that length: --last 9
        // fits, --last 400 is one past the end, and second 1 is within reach while second 2 is
        // not.
        content.channels[0].blocks = {std::vector<std::int16_t>(400, 1)};
        testsupport::write_file(scratch / "T.RAW", synth::build_raw(content).bytes);
        testsupport::write_file(scratch / "taken.RAW", "x");
        synth::RawContent looped;
        looped.streams = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        synth::BuiltRaw built = synth::build_raw(looped);
        // The link at byte 10 of the second stream's block is overwritten with that block's own
        // offset. A reader following the chain would go round for ever unless it notices a block
        // it has already passed.
        synth::poke_u32(built.bytes, built.streams[1] + 10, built.streams[1]); // next: itself
        testsupport::write_file(scratch / "L.RAW", built.bytes);
        testsupport::write_file(scratch / "notzip.zip", "PK but not a ZIP archive");
        const auto zip = testsupport::read_file(suite / "Archives/C0901.zip");
        // The archive must have been read before it is dereferenced below.
        ASSERT_TRUE(zip);
        // A ZIP archive ends with a directory record of at least 22 bytes, so dropping 10 bytes
        // damages that record while the start of the file still looks like an archive.
        testsupport::write_file(scratch / "cut.zip", zip->substr(0, zip->size() - 10));
    }

    testsupport::TempFolder suite, scratch;
};

// The rows run in order against the same folders. The trims that should succeed write new.RAW and
// s.RAW, one name each, because trim refuses a target that exists; a new successful row needs a
// name of its own.
TEST_F(ExitStatus, OfEveryCommand) {
    const std::string good = suite / "Clients/C1001/TBR/S001.RAW";
    const std::string nosum = suite / "Clients/C1003/TBR/S002.RAW";
    const std::string missing = scratch / "missing.RAW";
    const std::string looped = scratch / "L.RAW";
    const std::string sum = suite / "Clients/C1001/TBR/S001.SUM";
    // The heading is taken from the averaging code, so a change of its wording does not have to be
    // repeated here.
    const std::string& head = averaging::REPORT_HEAD;
    // A mixed pair of files is run in both orders to show that a bad file does not keep a good one
    // from being reported. Failure lines of report belong on standard output, but with --csv on
    // standard error, which keeps the table clean. Thresholds are cut to whole numbers: 12.9 gives
    // 12 and 1e2 gives 100, while 1e10 is above the limit of 2147483647 and counts as bad usage.
    // Some commands appear twice because a row can check just one text per stream.
    const Case cases[] = {
        {{"report", good}, 0, "   1 T= "},
        {{"report", "-t", "12.9", good}, 0, "Threshold forced to 12 p-p"},
        {{"report", "-t", "1e2", good}, 0, "Threshold forced to 100 p-p"},
        {{"report", missing}, 1, head + "\n\n" + missing + "\n****cannot open\n\n"},
        {{"report", good, nosum}, 1, "****no SUM file"},
        {{"report", nosum, good}, 1, "   1 T= "},
        {{"report", "--csv", good}, 0, "file,date,"},
        {{"report", "--csv", nosum, good}, 1, good + ",", "****no SUM file"},
        {{"report", "--csv", missing}, 1, "file,date,", "****cannot open"},
        {{"report", looped, good},
         1,
         looped + "\n****damaged amplitude streams : the chain leads back to a block it passed\n"},
        {{"report", looped, good}, 1, "   1 T= "},
        {{"report", "--csv", looped}, 1, "file,date,", "L.RAW: ****damaged amplitude streams : "},
        {{"report"}, 2, "", "FILE is required"},
        {{"report", "-t", "x", good}, 2, "", "not a threshold: x"},
        {{"report", "-t", "-5", good}, 2, "", "-5"},
        {{"report", "-t", "inf", good}, 2, "", "not a threshold: inf"},
        {{"report", "-t", "1e10", good}, 2, "", "too large a threshold: 1e10 (at most 2147483647"},
        {{"report", "-j", "0", good},
         2,
         "",
         "not a number of jobs: 0 (the number of files to average at once, 1 or more)"},
        {{"report", "-j", "-3", good}, 2, "", "not a number of jobs: -3 (the number of files"},
        {{"report", "--jobs", "x", good}, 2, "", "not a number of jobs: x (the number of files"},
        {{"report", "-j", "400", good}, 0, "   1 T= "},
        {{"report", "-j", "0x2", good, nosum}, 1, "****no SUM file"},
        {{"trend", good}, 0, "\"sentence\": \"Only 1 session"},
        {{"trend", "-t", "45", good}, 0, "\"threshold\": 45"},
        {{"trend", good, nosum}, 1, "\"reason\": \"****no SUM file : "},
        {{"trend", "--csv", good, missing}, 1, "session,file,", "missing.RAW: ****cannot open"},
        {{"trend", good, looped}, 1, "\"reason\": \"****damaged amplitude streams : "},
        {{"trend"}, 2, "", "FILE is required"},
        {{"trend", "-t", "x", good}, 2, "", "not a threshold: x"},
        {{"list", suite / "Clients/C1001"}, 0, "\"label\""},
        {{"list", scratch / "nobody"}, 1, "", "nobody"},
        {{"list", "--archive", suite / "Archives/C0901.zip"}, 0, "[]"}, // the record alone
        {{"list", "--archive", scratch / "notzip.zip"}, 1, "", "not a ZIP archive"},
        {{"list", "--archive", scratch / "cut.zip"}, 1, "", "or a damaged one"},
        {{"list", "--archive", scratch / "none.zip"}, 1, "", "none.zip"},
        {{"clients", suite / "Clients"}, 0, "C1001"},
        {{"clients", scratch / "nobody"}, 1, "", "nobody"},
        {{"raw-info", good}, 0, "\"fields\""},
        {{"raw-info", missing}, 1, "", missing},
        {{"raw-info", looped},
         1,
         "\"stream_counts\"",
         looped + ": damaged amplitude streams : the chain leads back to a block it passed\n"},
        {{"sum-info", sum}, 0, "\"version\""},
        {{"sum-info", scratch / "T.RAW"}, 1, "\"error\"", "T.RAW"},
        {{"stats", sum}, 0, "\"pooled_sd\""},
        {{"stats", sum, "--stream", "4"}, 0, "\"stream\": 4"},
        {{"stats", sum, "--stream", "5"}, 1, "", "no stream 5"},
        {{"stats", scratch / "T.RAW"}, 1, "", "T.RAW"},
        {{"stats"}, 2, "", "FILE is required"},
        {{"stats", sum, "--stream", "-1"}, 2, "", "--stream"},
        {{"trim", scratch / "T.RAW", scratch / "new.RAW", "--first", "0", "--last", "9"}, 0},
        {{"trim", scratch / "T.RAW", scratch / "taken.RAW", "--first", "0", "--last", "9"},
         1,
         "",
         "exists; trim never replaces a file"},
        {{"trim", missing, scratch / "n.RAW", "--first", "0", "--last", "9"}, 1, "", missing},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--first", "9", "--last", "0"},
         2,
         "",
         "--last: is before --first"},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--first", "0"}, 2, "", "--last"},
        {{"trim", scratch / "T.RAW", scratch / "s.RAW", "--seconds", "0", "1"}, 0},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--first", "0", "--last", "400"},
         1,
         "",
         "samples 0 to 400 reach past the end of " + scratch / "T.RAW"},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--seconds", "0", "2"},
         1,
         "",
         "seconds 0 to 2 reach past the end of " + scratch / "T.RAW"},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--seconds", "1", "1"},
         2,
         "",
         "--seconds: must end after it starts"},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--seconds", "0", "1", "--first", "0",
          "--last", "9"},
         2,
         "",
         "excludes"},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW"},
         2,
         "",
         "needs --first and --last, or --seconds"},
        {{"trim", scratch / "T.RAW", "", "--first", "0", "--last", "9"}, 2, "", "names no file"},
        {{"no-such-command"}, 2, "", "The following argument was not expected: no-such-command"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        const auto run = run_program(TAMREL_AVG, c.args);
        // EXPECT lets the remaining rows run after a failure, and the joined arguments in the
        // message tell which row it was.
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.errors;
        EXPECT_TRUE(holds(run.output, c.printed)) << line;
        EXPECT_TRUE(holds(run.errors, c.told)) << line;
    }
    // The failing trim rows that name a fresh target all use n.RAW, so this one check at the end
    // covers them: neither a refused range nor bad usage may leave a file.
    EXPECT_FALSE(std::filesystem::exists(scratch / "n.RAW"));
}

// Standard output that cannot be written: the command says why and fails, after whatever could
// be written, whatever it prints; a status that already says something else stays.
TEST_F(ExitStatus, AnOutputThatCannotBeWrittenFailsTheCommand) {
    const std::string good = suite / "Clients/C1001/TBR/S001.RAW";
    const std::string nosum = suite / "Clients/C1003/TBR/S002.RAW";
    const std::string sum = suite / "Clients/C1001/TBR/S001.SUM";
    const std::string full = "cannot write to standard output: No space left on device";
    // The tail is the system's text for ENOSPC, the error Linux gives for every write to
    // /dev/full.
    const Case cases[] = {
        {{"report", good}, 1, "", full},
        {{"report", "--csv", good}, 1, "", full},
        {{"report", nosum}, 1, "", full},
        {{"raw-info", good}, 1, "", full},
        {{"sum-info", sum}, 1, "", full},
        {{"stats", sum}, 1, "", full},
        {{"list", suite / "Clients/C1001"}, 1, "", full},
        {{"list", "--archive", suite / "Archives/C0901.zip"}, 1, "", full},
        {{"clients", suite / "Clients"}, 1, "", full},
        {{"--version"}, 1, "", full},
        {{"report", "--help"}, 1, "", full},
        {{}, 1, "", full},
        {{"report"}, 2, "", "FILE is required"},
        {{"trim", scratch / "T.RAW", scratch / "n.RAW", "--first", "0", "--last", "9"}, 0},
    };
    // Puts the device in the place of descriptor 1. It is handed to run_program instead of being
    // called here, where it would redirect the output of the test itself.
    const auto to_full_device = [] {
        const int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        const auto run = run_program(TAMREL_AVG, c.args, 0, to_full_device);
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.errors;
        EXPECT_TRUE(holds(run.errors, c.told)) << line;
        // First and last occurrence are equal when the message is there once, and also when it is
        // absent, as both are then npos. That lets the rows with status 0 and 2 share the check.
        EXPECT_EQ(run.errors.find("tamrel-avg: " + full), run.errors.rfind("tamrel-avg: " + full))
            << "told once: " << line << "\n"
            << run.errors;
    }
    // Losing standard output does not stop trim from writing its target. The name is free because
    // this test has its own scratch folder.
    EXPECT_TRUE(std::filesystem::exists(scratch / "n.RAW"));
}

// A file-size limit stops the output part way: what fitted is there, as the command would have
// written it, and the rest is told as not written.
TEST_F(ExitStatus, AnOutputCutShortKeepsWhatWasWritten) {
    const std::string good = suite / "Clients/C1001/TBR/S001.RAW";
    // An unlimited run gives the reference text for the comparison with the cut one.
    const auto whole = run_program(TAMREL_AVG, {"report", good});
    ASSERT_EQ(whole.status, 0);
    constexpr rlim_t LIMIT = 100;
    // A report of 100 bytes or less would not be cut at all, and the test would then prove
    // nothing.
    ASSERT_GT(whole.output.size(), LIMIT);
    // RLIMIT_FSIZE applies to files and not to pipes, so the test depends on run_program
    // collecting the output in a file.
    const auto cut = run_program(TAMREL_AVG, {"report", good}, 0, [] {
        const rlimit limit{LIMIT, LIMIT};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Going past the limit raises SIGXFSZ, which kills a process by default. The write fails with
    // "File too large" only if the program ignores or handles that signal, so a plain status 1
    // shows that it does.
    EXPECT_EQ(cut.status, 1) << "ended by a signal when -1";
    // Exactly the first 100 bytes must be there, with no part lost or written twice.
    EXPECT_EQ(cut.output, whole.output.substr(0, LIMIT));
    EXPECT_NE(cut.errors.find("tamrel-avg: cannot write to standard output: File too large"),
              std::string::npos)
        << cut.errors;
}

// A client record or the index that cannot be written: the index is printed all the same, and
// the status says it was not kept. (The tests run as root: a folder in the way of the new file
// stands in for a folder that cannot be written.)
TEST_F(ExitStatus, ClientsTellsOfWritesThatFailed) {
    const std::string data = suite / "Clients";
    // The name has to match the one the program gives its new index file. If that name changes,
    // this folder no longer blocks anything and the run succeeds.
    std::filesystem::create_directory(data + "/Clients.indexWORK");
    const auto run = run_program(TAMREL_AVG, {"clients", data});
    EXPECT_EQ(run.status, 1);
    // C1001 must still be listed, since failing to keep the index is no reason to withhold it from
    // the caller.
    EXPECT_NE(run.output.find("\"C1001\""), std::string::npos) << run.output;
    EXPECT_NE(run.errors.find("cannot write client index"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("could not be written"), std::string::npos) << run.errors;
}

// A record rewrite stopped by the file-size limit (a shell's `ulimit -f`) ends as a failed write,
// not as a killed process: the temporary record file goes, the record stays whole, and the run
// says so and fails.
TEST_F(ExitStatus, ARecordStoppedByTheFileSizeLimitLeavesNoTemporaryFile) {
    synth::ClientFolder big = synth::client("big", "Big Record");
    // The record has no GUID, so the run has to rewrite it. The remark alone is 64 << 10 = 65536
    // bytes, four times the limit of 16 << 10 = 16384 set below, so the rewrite cannot finish. The
    // record itself is written first, without a limit.
    big.extra = "[info]\nremark=" + std::string(64 << 10, 'x') + "\n";
    ASSERT_TRUE(synth::write_client_folder(scratch.path(), big).ok());
    const auto before = testsupport::read_file(scratch / "big/CLIENT");
    const auto run = run_program(TAMREL_AVG, {"clients", scratch.path().string()}, 0, [] {
        const rlimit limit{16 << 10, 16 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 1) << "ended by a signal when -1";
    // The slash binds more tightly than the plus signs, so the path is joined before the message
    // is put together.
    EXPECT_NE(run.errors.find("cannot write client record " + scratch / "big/CLIENT" +
                              ": File too large"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.output.find("\"big\""), std::string::npos) << run.output;
    // The old record must be unchanged to the byte, which rules out a rewrite in place that stops
    // half way.
    EXPECT_EQ(testsupport::read_file(scratch / "big/CLIENT"), before);
    // Looking at every entry finds a leftover without having to know the name of the temporary
    // file.
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "big"))
        EXPECT_EQ(entry.path().filename(), "CLIENT") << "left behind: " << entry.path();
}

} // namespace
