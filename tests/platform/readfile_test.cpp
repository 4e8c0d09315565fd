#include "platform/readfile.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What a reader sees of a run of reads and seeks: the bytes, positions and stream states. A
// FileInput and a file stream must show the same, as the readers were written against file
// streams.
std::string seen_by_reader(std::istream& in) {
    std::ostringstream out;
    char buf[8] = {};
    in.seekg(3);
    out << in.get() << ',' << in.get() << ',' << in.tellg() << ';';
    in.read(buf, 5);
    out << std::string(buf, 5) << ',' << in.tellg() << ';';
    in.seekg(-4, std::ios::end);
    in.read(buf, 8); // four bytes left: a short read
    out << in.gcount() << ',' << in.eof() << ',' << in.fail() << ';';
    in.clear();
    in.seekg(100); // past the end: the seek succeeds, the read does not
    out << in.good() << ',' << in.tellg() << ',' << in.get() << ';';
    in.clear();
    in.seekg(0);
    std::string line;
    std::getline(in, line);
    out << line << ',' << in.tellg();
    return out.str();
}

} // namespace

TEST(FileInput, ReadsAndSeeksAsAFileStreamWould) {
    testsupport::TempFolder folder;
    const std::string bytes = "first line\n0123456789abcdefghij";
    write_file(folder / "f.bin", bytes);
    platform::FileInput file(folder.path() / "f.bin");
    ASSERT_TRUE(file.is_open());
    std::ifstream stream(folder.path() / "f.bin", std::ios::binary);
    EXPECT_EQ(seen_by_reader(file), seen_by_reader(stream));
}

TEST(FileInput, AMissingFileIsNotOpenAndFailsAtOnce) {
    testsupport::TempFolder folder;
    platform::FileInput file(folder.path() / "missing.bin");
    EXPECT_FALSE(file.is_open());
    EXPECT_TRUE(file.fail());
}

TEST(ReadOnlyFile, AFileThatShrinksGivesShortReads) {
    testsupport::TempFolder folder;
    write_file(folder / "f.bin", std::string(10000, 'x'));
    const auto file = platform::ReadOnlyFile::open(folder.path() / "f.bin");
    ASSERT_TRUE(file);
    std::filesystem::resize_file(folder.path() / "f.bin", 100);
    std::string buf(10000, '\0');
    EXPECT_EQ(file->read_at(0, buf.data(), buf.size()), 100u);
    EXPECT_EQ(file->read_at(5000, buf.data(), 10), 0u);
    EXPECT_EQ(file->size(), 100u);
}

TEST(FileInput, AfterSyncReadsSeeTheFileAsItIsNow) {
    testsupport::TempFolder folder;
    write_file(folder / "f.bin", std::string(100, 'x'));
    platform::FileInput file(folder.path() / "f.bin");
    char buf[10];
    ASSERT_TRUE(file.read(buf, 10));
    std::filesystem::resize_file(folder.path() / "f.bin", 5);
    file.sync();
    file.seekg(0);
    file.read(buf, 10);
    EXPECT_EQ(file.gcount(), 5);
}
