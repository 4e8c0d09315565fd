#include "platform/replacefile.hpp"

#include "platform/readfile.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

using platform::replace_file;
using testsupport::read_file;
using testsupport::TempFolder;
using testsupport::write_file;

namespace fs = std::filesystem;

namespace {

class Replacing : public ::testing::Test {
  protected:
    void SetUp() override { write_file(target, "old\n"); }
    std::string read_from(const platform::ReadOnlyFile& file) {
        std::string bytes(16, '\0');
        bytes.resize(file.read_at(0, bytes.data(), bytes.size()));
        return bytes;
    }

    // Replaces the target while the test holds it open: what this system does then.
    void replace_while_held_open() {
#ifdef _WIN32
        EXPECT_FALSE(replace_file(target, temp, "new\n", false));
        EXPECT_EQ(read_file(target), "old\n");
#else
        EXPECT_TRUE(replace_file(target, temp, "new\n", false));
        EXPECT_EQ(read_file(target), "new\n");
#endif
        EXPECT_FALSE(fs::exists(temp));
    }

    TempFolder folder;
    const fs::path target = folder.path() / "CLIENT";
    const fs::path temp = folder.path() / "CLIENT$$";
};

TEST_F(Replacing, AnExistingFileGetsTheNewContentAndNoTemporaryFileStays) {
    EXPECT_TRUE(replace_file(target, temp, "new\x1a\r\n", false));
    EXPECT_EQ(read_file(target), "new\x1a\r\n");
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(Replacing, TextEndsItsLinesAsTheSystemDoes) {
    EXPECT_TRUE(replace_file(target, temp, "\n[client]\nclientid=a\n", true));
#ifdef _WIN32
    EXPECT_EQ(read_file(target), "\r\n[client]\r\nclientid=a\r\n");
#else
    EXPECT_EQ(read_file(target), "\n[client]\nclientid=a\n");
#endif
}

// Elsewhere a rename replaces a file whoever holds it open, and an open reader goes on reading
// the old content. Windows refuses to replace a file while any handle is open on it, even one
// that shares deletion as the program's own readers do: the replace fails, the old file stays
// whole and the temporary file goes.
TEST_F(Replacing, AFileThatAReaderHoldsOpen) {
    const auto reader = platform::ReadOnlyFile::open(target);
    ASSERT_NE(reader, nullptr);
    replace_while_held_open();
    EXPECT_EQ(read_from(*reader), "old\n");
}

TEST_F(Replacing, AFileThatAnotherProgramHoldsOpen) {
    std::ifstream held(target);
    ASSERT_TRUE(held);
    replace_while_held_open();
}

} // namespace
