/*
 * Checks that rawfile::writeheader changes two text fields of a recording in place and nothing
 * else, and that it turns down an unsuitable file with a numbered outcome and a reason. Each test
 * writes synthetic bytes into a temporary folder, calls the writer and compares the bytes
 * afterwards.
 */
#include "rawfile/rawlist.hpp"
#include "synth/rawbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using synth::build_raw;
using synth::RawContent;
using testsupport::read_file;
using testsupport::TempFolder;

TEST(WriteHeader, ReplacesTheClientFieldsOnly) {
    TempFolder folder;
    const std::string path = folder / "W.RAW";
    const std::string before = build_raw(RawContent{}).bytes;
    testsupport::write_file(path, before);
    EXPECT_EQ(rawfile::writeheader(path, "NEWCODE", std::string(70, 'n'), "proto").outcome,
              rawfile::WriteOutcome::ok);
    const std::string after = *read_file(path);
    // The code fills 32 bytes from offset 14, padded with NULs. The name fills the 64 from 46, so
    // 70 letters are cut to 64 with no NUL behind them. The rest starts at 14 + 32 + 64 = 110.
    EXPECT_EQ(after.substr(14, 32), std::string("NEWCODE") + std::string(25, '\0'));
    EXPECT_EQ(after.substr(46, 64), std::string(64, 'n'));
    EXPECT_EQ(after.substr(0, 14), before.substr(0, 14));
    EXPECT_EQ(after.substr(110), before.substr(110));
}

TEST(WriteHeader, ResultCodes) {
    TempFolder folder;
    RawContent not_rawd;
    not_rawd.filetype = "RAWX";
    RawContent old;
    old.formatcode = 102;
    struct Case {
        std::string bytes;
        int code;
        std::string reason;
    };
    for (const Case& c :
         {Case{build_raw(RawContent{}).bytes.substr(0, 269), 3, "the file ends inside its header"},
          Case{build_raw(not_rawd).bytes, 4, "its file type is not RAWD"},
          Case{build_raw(old).bytes, 5, "format 102 is not accepted"}}) {
        testsupport::write_file(folder.path() / "X.RAW", c.bytes);
        const auto result = rawfile::writeheader(folder / "X.RAW", "A", "B");
        EXPECT_EQ(code(result.outcome), c.code);
        EXPECT_EQ(result.reason, c.reason);
        // A refusal must come before any byte is changed.
        EXPECT_EQ(*read_file(folder.path() / "X.RAW"), c.bytes);
    }
    const auto missing = rawfile::writeheader(folder / "missing.RAW", "A", "B");
    EXPECT_EQ(code(missing.outcome), 1);
    EXPECT_EQ(missing.reason, std::generic_category().message(ENOENT));
}
