#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::names_in;
using testsupport::read_file;
using testsupport::run_program;

namespace {

// Channel 0 at the clock rate (256) and channel 1 at half of it, 2000 ticks in blocks of 300
// samples, and four amplitude streams of 2000 frames.
synth::BuiltRaw source() {
    // Channel 0 gets seven blocks, six of 300 samples and one of 200; channel 1 gets four, three
    // of 300 and one of 100. The short last blocks and the several links give trim uneven
    // boundaries to cross.
    synth::RawContent content;
    content.channels.resize(2);
    for (int c = 0; c < 2; ++c) {
        content.channels[c].subset = static_cast<std::uint8_t>(c + 1);
        for (int block = 0; block < 2000 / (c + 1); block += 300)
            content.channels[c].blocks.push_back(
                std::vector<std::int16_t>(std::min(300, 2000 / (c + 1) - block), 7));
    }
    content.streams.assign(4, std::vector<std::int16_t>(2000, 9));
    return synth::build_raw(content);
}

// A 90-minute recording as a study pool takes them: four EEG channels at 256 ticks a second
// (the second at half that rate) in blocks of one second, and the four amplitude streams.
std::string ninety_minutes() {
    constexpr int seconds = 90 * 60;
    synth::RawContent content;
    content.control_blocks = {{synth::site_record(0, 0, "C3-A1")}};
    for (int c = 0; c < 4; ++c) {
        synth::RawChannel channel;
        channel.subset = c == 1 ? 2 : 1;
        const std::size_t per_block = 256 / channel.subset;
        for (int second = 0; second < seconds; ++second)
            channel.blocks.emplace_back(per_block, static_cast<std::int16_t>(second % 2000 - c));
        content.channels.push_back(channel);
    }
    content.streams.assign(4, std::vector<std::int16_t>(seconds * 256, 500));
    return synth::build_raw(content).bytes;
}

// Whether `name` is the temporary file of the process `pid`: ".tamrel-<host>-<pid>-<n>.partial".
bool temporary_file_of(const std::string& name, int pid) {
    return name.starts_with(".tamrel-") && name.ends_with(".partial") &&
           name.find("-" + std::to_string(pid) + "-") != std::string::npos;
}

// Both bounds are inclusive sample numbers at the clock rate, so 0 and 9 keep ten samples of
// channel 0.
std::vector<std::string> trim(const std::string& oldpath, const std::string& newpath, int first,
                              int last) {
    return {
        "trim", oldpath, newpath, "--first", std::to_string(first), "--last", std::to_string(last)};
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. If the program printed no JSON, parse throws and the test fails
// there.
nlohmann::json raw_info(const std::string& path) {
    const auto info = run_program(TAMREL_AVG, {"raw-info", path});
    EXPECT_EQ(info.status, 0) << info.errors;
    return nlohmann::json::parse(info.output);
}

} // namespace

TEST(TamrelAvgTrim, KeepsTheRangeOfEveryChannelAndStream) {
    testsupport::TempFolder folder;
    const auto built = source();
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, built.bytes);

    // Ticks 512 to 1279, in the middle of the recording and across blocks: the same as seconds
    // 2 up to 5.
    for (const auto& args :
         {trim(oldpath, folder / "a.RAW", 512, 1279),
          std::vector<std::string>{"trim", oldpath, folder / "b.RAW", "--seconds", "2", "5"}}) {
        // The new path is the third word in both ways of writing the command.
        const std::string newpath = args[2];
        const auto run = run_program(TAMREL_AVG, args);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "");
        const auto json = raw_info(newpath);
        // 1279 - 512 + 1 = 768 ticks, and half as many samples for channel 1. The seconds form
        // ends before second 5: 2 * 256 = 512 and 5 * 256 - 1 = 1279. The kept length, 768 / 256,
        // is the 0:03 in rawdate.
        EXPECT_EQ(json["channel_counts"], nlohmann::json::parse("[768, 384]"));
        EXPECT_EQ(json["stream_counts"], nlohmann::json::parse("[768, 768, 768, 768, 0, 0, 0, 0]"));
        EXPECT_EQ(json["fields"]["CLIENTCODE"], "STDYDATAPOOL");
        EXPECT_EQ(json["rawdate"], "2014-06-15 12:00 { 0:03}");
    }
    EXPECT_EQ(*read_file(oldpath), built.bytes);
    // Equal bytes show that the two forms select the same range and that the copy does not depend
    // on how it was asked for.
    EXPECT_EQ(*read_file(folder.path() / "a.RAW"), *read_file(folder.path() / "b.RAW"));
    const auto before = raw_info(oldpath);
    EXPECT_EQ(before["channel_counts"], nlohmann::json::parse("[2000, 1000]"));
}

// Each failure names the file and what was wrong (the system's reason where the system gave
// one), leaves the old file as it was and leaves nothing behind.
TEST(TamrelAvgTrim, TellsWhyAndLeavesNothingWhenItFails) {
    testsupport::TempFolder folder;
    const auto built = source();
    const std::string good = folder / "good.RAW";
    testsupport::write_file(good, built.bytes);
    testsupport::write_file(folder / "taken.RAW", "kept");

    auto looped = built.bytes;
    synth::poke_u32(looped, built.channel_blocks[0][2] + 10, built.channel_blocks[0][0]);
    auto huge = built.bytes;
    synth::poke_u32(huge, built.channel_blocks[0][0], 0xFFFFFFF0u);
    auto empty = built.bytes;
    synth::poke_u32(empty, built.channel_blocks[1][0], 0);
    // Format 106, two channel slots and no blocks at all.
    synth::RawContent without_blocks;
    without_blocks.formatcode = 106;
    without_blocks.channels.resize(2);
    const std::string no_blocks = synth::build_raw(without_blocks).bytes + std::string(64, '\0');
    const struct {
        std::string name, bytes;
        int first, last;
        std::string newname, told;
    } cases[] = {
        {"cut", built.bytes.substr(0, 100), 0, 9, "new.RAW", "cut.RAW ends inside its header"},
        {"notraw", "XXXX" + built.bytes.substr(4), 0, 9, "new.RAW", "not a raw recording"},
        {"empty", empty, 0, 9, "new.RAW", "a channel's first data block of @ is empty"},
        {"noblocks", no_blocks, 0, 9, "new.RAW",
         "samples 0 to 9 reach past the end of @ (it holds no samples"},
        {"past", built.bytes, 1000, 2000, "new.RAW",
         "samples 1000 to 2000 reach past the end of @ (channel 0 holds 2000 samples)"},
        {"looped", looped, 0, 9, "new.RAW",
         "@ is damaged: channel 0's data blocks: the chain leads back to a block it passed"},
        {"huge", huge, 2000000000, 2000000099, "new.RAW",
         "@ is damaged: channel 0's data blocks: a block reaches past the end of the file"},
        {"nofolder", built.bytes, 0, 9, "missing/new.RAW",
         "cannot write ^: No such file or directory"},
        {"newtaken", built.bytes, 0, 9, "taken.RAW", "^ exists; trim never replaces a file"},
    };
    for (const auto& c : cases) {
        const std::string path = folder / (c.name + ".RAW");
        const std::string copy = folder / c.newname;
        testsupport::write_file(path, c.bytes);
        const auto run = run_program(TAMREL_AVG, trim(path, copy, c.first, c.last));
        EXPECT_EQ(run.status, 1) << c.name;
        std::string told = c.told;
        if (const auto at = told.find('@'); at != std::string::npos)
            told.replace(at, 1, path);
        if (const auto at = told.find('^'); at != std::string::npos)
            told.replace(at, 1, copy);
        EXPECT_NE(run.errors.find(told), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_EQ(*read_file(path), c.bytes) << c.name;
        if (c.newname != "taken.RAW") {
            EXPECT_FALSE(fs::exists(copy)) << c.name;
        }
        fs::remove(path);
    }
    EXPECT_EQ(*read_file(folder.path() / "taken.RAW"), "kept");
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"good.RAW", "taken.RAW"}));
}

// A name as long as the system takes is not refused for the temporary file's sake.
TEST(TamrelAvgTrim, ANewNameAsLongAsTheSystemTakes) {
    testsupport::TempFolder folder;
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, source().bytes);
    const std::string name = std::string(246, 'n') + ".RAW";
    const auto run = run_program(TAMREL_AVG, trim(oldpath, folder / name, 0, 9));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{name, "old.RAW"}));
}

// A copy that outgrows the file size limit (as a full disk would stop it) ends with the system's
// reason, and leaves neither the copy nor its temporary file.
TEST(TamrelAvgTrim, AFileSizeLimitLeavesNothingBehind) {
    testsupport::TempFolder folder;
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, source().bytes);
    const std::string newpath = folder / "new.RAW";
    auto args = trim(oldpath, newpath, 0, 1999);
    // With sh -c, the word after the script becomes $0 and the rest become $@, so the program's
    // path must come right after the script. The exec replaces the shell, so the status is the
    // program's own. In 16-bit values the recording holds 22000 bytes of data, far above a limit
    // of 8 blocks.
    args.insert(args.begin(), {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", TAMREL_AVG});
    const auto run = run_program("/bin/sh", args);
    // Passing the limit raises SIGXFSZ, which by default kills the process. Status 1 with the
    // system's reason requires that the signal does not end the program, so that the write itself
    // fails.
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(
        run.errors.find("cannot write " + newpath + ": File too large; no " + newpath + " written"),
        std::string::npos)
        << run.errors;
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"old.RAW"});
}

// trim only reads OLD, so a recording without any write permission is trimmed all the same; a
// folder the user may not write is told with the system's reason. An administrator may write
// anything, so there the program runs as the unprivileged user "nobody".
TEST(TamrelAvgTrim, ReadOnlyFilesAndFoldersAsAUserSeesThem) {
    testsupport::TempFolder folder;
    const std::string oldpath = folder / "old.RAW";
    testsupport::write_file(oldpath, source().bytes);
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(oldpath, read_only);
    fs::create_directory(folder / "locked");
    // Execute permission on the folder lets the path be looked up, so creating the file is the
    // step that is refused.
    fs::permissions(folder / "locked", read_only | fs::perms::owner_exec | fs::perms::group_exec |
                                           fs::perms::others_exec);
    std::vector<std::string> as_user;
    std::string program = TAMREL_AVG;
    if (geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "running as root without setpriv: no user to whom the file is "
                            "read-only";
        fs::permissions(folder.path(), fs::perms::all); // nobody writes the copy here
        // setpriv takes the program as its last own argument, followed by trim's words. For an
        // ordinary user this list stays empty and the inserts below add nothing.
        as_user = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", TAMREL_AVG};
        program = "/usr/bin/setpriv";
    }
    auto args = trim(oldpath, folder / "new.RAW", 0, 9);
    args.insert(args.begin(), as_user.begin(), as_user.end());
    auto run = run_program(program, args);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(fs::exists(folder / "new.RAW"));

    const std::string locked = folder / "locked/new.RAW";
    args = trim(oldpath, locked, 0, 9);
    args.insert(args.begin(), as_user.begin(), as_user.end());
    run = run_program(program, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot write " + locked + ": Permission denied"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(fs::is_empty(folder / "locked"));
}

// A trim of a long recording stopped at a random moment leaves either no copy or the whole one:
// after SIGINT and SIGTERM nothing else, after SIGKILL (which nothing catches) at most the killed
// process's temporary file, hidden and named like no recording, which the next trim into the
// folder removes.
TEST(TamrelAvgTrim, StoppedAtAnyMomentLeavesNoPartialFile) {
    testsupport::TempFolder folder;
    const std::string oldpath = folder / "old.RAW", newpath = folder / "new.RAW";
    testsupport::write_file(oldpath, ninety_minutes());
    const auto args = [&](const std::string& path) {
        return std::vector<std::string>{"trim", oldpath, path, "--seconds", "0", "5400"};
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_program(TAMREL_AVG, args(folder / "whole.RAW")).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const std::string whole = *read_file(folder.path() / "whole.RAW");

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From before the copy starts to a little after an uninterrupted one ends.
    std::uniform_int_distribution<long> moment(0, took.count() * 5 / 4);
    std::set<int> killed; // processes ended by SIGKILL, whose temporary files may be left
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        for (int round = 0; round < 5; ++round) {
            const int child = testsupport::start_program(TAMREL_AVG, args(newpath));
            const long at = moment(random);
            std::this_thread::sleep_for(std::chrono::microseconds(at));
            kill(child, signal);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const std::string what =
                "signal " + std::to_string(signal) + " after " + std::to_string(at) + " us";
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            EXPECT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == signal)) << what;
            if (signal == SIGKILL)
                killed.insert(child);
            for (const std::string& name : names_in(folder.path())) {
                if (name == "old.RAW" || name == "whole.RAW")
                    continue;
                if (name == "new.RAW")
                    EXPECT_EQ(*read_file(newpath), whole) << what;
                else
                    EXPECT_TRUE(std::any_of(killed.begin(), killed.end(),
                                            [&](int pid) { return temporary_file_of(name, pid); }))
                        << what << ": " << name << " left";
            }
            fs::remove(newpath);
        }
    }
    ASSERT_EQ(run_program(TAMREL_AVG, args(newpath)).status, 0);
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"new.RAW", "old.RAW", "whole.RAW"}));
}
