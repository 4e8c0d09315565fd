/*
 * Checks how client records are found inside zip archives and how a folder of such archives
 * becomes a sorted list of lines. Each test writes its archives into a temporary folder, and small
 * helpers build the record text and the expected line. The first test settles which member of one
 * archive supplies the text; the later ones cover the listing built from many archives, including
 * the ones it must leave out.
 */
#include "clients/archives.hpp"

#include "synth/zipwriter.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

using namespace clients;
using synth::write_zip;
using testsupport::TempFolder;

namespace {

std::string record(const std::string& id, const std::string& name) {
    return "[client]\nclientid = " + id + "\nfullname = " + name + "\n";
}

// Pads the id to 32 columns, so the name starts after 34. A longer id is kept whole, since the
// width is the larger of 32 and its length.
std::string line(const std::string& id, const std::string& name) {
    std::string out = id;
    out.resize(std::max<std::size_t>(32, id.size()), ' ');
    return out + "  " + name;
}

// Keeps the calls in order, so a test can see that each open is followed by its close.
struct Recorder : Progress {
    void open(const std::string& message) override { events.push_back("open " + message); }
    void close() override { events.push_back("close"); }
    std::vector<std::string> events;
};

TEST(ArchivedRecord, FirstNonEmptyMemberOfTheArchivesOwnFolder) {
    TempFolder folder;
    struct Case {
        const char* what;
        synth::ZipMembers members;
        std::optional<std::string> text;
    };
    // The folder must match the archive's name without its extension, here abc. In "first name
    // wins" CLIENT is stored first and still loses, so the order of accepted names decides, not
    // the order in the archive. The size limit is inclusive: one byte more and the member is not
    // used.
    const std::vector<Case> cases = {
        {"upper-case name", {{"abc/x.RAW", "raw"}, {"abc/CLIENT", "upper"}}, "upper"},
        {"first name wins", {{"abc/CLIENT", "upper"}, {"abc/client.", "lower dot"}}, "lower dot"},
        {"empty member skipped", {{"abc/client.", ""}, {"abc/CLIENT", "upper"}}, "upper"},
        {"other folder", {{"xyz/CLIENT", "other"}}, std::nullopt},
        {"only empty members", {{"abc/client", ""}}, std::nullopt},
        {"member case counts", {{"abc/Client.", "mixed"}}, std::nullopt},
        {"oversized member",
         {{"abc/client.", std::string(ARCHIVED_RECORD_LIMIT + 1, 'x')}},
         std::nullopt},
        {"member just fits",
         {{"abc/client.", std::string(ARCHIVED_RECORD_LIMIT, 'x')}},
         std::string(ARCHIVED_RECORD_LIMIT, 'x')},
    };
    for (const auto& c : cases) {
        write_zip(folder / "abc.zip", c.members);
        EXPECT_EQ(archived_record_text(folder / "abc.zip"), c.text) << c.what;
    }
    // Begins with the signature of a real zip entry, so a look at the first bytes alone would
    // accept it.
    testsupport::write_file(folder / "bad.zip", "PK\x03\x04 not really");
    EXPECT_EQ(archived_record_text(folder / "bad.zip"), std::nullopt);
    EXPECT_EQ(archived_record_text(folder / "missing.zip"), std::nullopt);
}

TEST(ArchiveClientLines, ListsReadableRecordsSortedWithoutRegardToCase) {
    TempFolder folder;
    write_zip(folder / "carol.zip", {{"carol/client.", record("carol", "Carol Cee")}});
    // The extension counts in upper case too. Plain byte order would put Bob before alex, so the
    // expected order shows that case is ignored.
    write_zip(folder / "Bob.ZIP", {{"Bob/CLIENT", record("Bob", "Bob Bee")}});
    write_zip(folder / "alex.zip", {{"alex/client", record("alex", "Alex  Sample")}});
    // Left out: no record, a record that does not parse, one without an id, not an archive,
    // not named as an archive.
    write_zip(folder / "dora.zip", {{"xyz/CLIENT", record("dora", "Dora Dee")}});
    write_zip(folder / "eve.zip", {{"eve/CLIENT", "[client\nclientid = eve\n"}});
    write_zip(folder / "fay.zip", {{"fay/CLIENT", "[client]\nfullname = Fay\n"}});
    testsupport::write_file(folder / "gus.zip", std::string(100, '\0'));
    // The member's folder is hal.zip, this file's name without .bak, so the extension is what
    // keeps it out.
    write_zip(folder / "hal.zip.bak", {{"hal.zip/CLIENT", record("hal", "Hal")}});

    Recorder progress;
    EXPECT_EQ(archive_client_lines(&progress, folder.path().string(), "All"),
              (std::vector<std::string>{line("alex", "Alex  Sample"), line("Bob", "Bob Bee"),
                                        line("carol", "Carol Cee")}));
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"open Busy examining client files...", "close"}));
    // "First" shortens the surname to its initial and stars, and the double space becomes one,
    // while "All" keeps the name as stored. Passing no progress object is allowed.
    EXPECT_EQ(archive_client_lines(nullptr, folder.path().string(), "First")[0],
              line("alex", "Alex S*****"));
}

TEST(ArchiveClientLines, EmptyOrMissingFolderGivesNoLines) {
    TempFolder folder;
    EXPECT_TRUE(archive_client_lines(nullptr, folder.path().string(), "All").empty());
    // A folder that does not exist counts as empty and raises no error.
    EXPECT_TRUE(archive_client_lines(nullptr, folder / "none", "All").empty());
}

} // namespace
