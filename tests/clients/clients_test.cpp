#include "clients/clients.hpp"

#include "capture.hpp"
#include "clients/guid.hpp"
#include "platform/folderattr.hpp"
#include "platform/folderlock.hpp"
#include "platform/names.hpp"
#include "platform/text.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>

#ifndef _WIN32
#include "diskfull.hpp"

#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace clients;
using synth::client;
using synth::ClientFolder;
using synth::write_client_folder;
#ifndef _WIN32
using testsupport::on_full_disk;
#endif
using testsupport::read_file;
using testsupport::StreamCapture;
using testsupport::TempFolder;
using testsupport::text_file;
using testsupport::write_file;

namespace fs = std::filesystem;

namespace {

const std::string GUID_A = "18DJQFAEBVM7P34V1QFJLESCBL";
const std::string GUID_B = "00000000000000000000000004";

struct RecordingProgress : Progress {
    void open(const std::string& message) override { calls.push_back("open " + message); }
    void close() override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

class ClientFolders : public ::testing::Test {
  protected:
    void add(const ClientFolder& c) {
        const auto written = write_client_folder(data.path(), c);
        EXPECT_TRUE(written.ok()) << "attributes of " << c.folder << ": " << written.reason;
    }
    // Whether folders here can carry the hidden and system bits.
    bool attributes_kept() const {
        const fs::path probe = data.path() / "probe";
        fs::create_directory(probe);
        const bool kept = platform::set_folder_attributes(probe, platform::ATTRIBUTE_HIDDEN).ok();
        fs::remove(probe);
        return kept;
    }
    // Folders a live scan leaves out: a record of another client, one without an id, one that
    // does not load, and a folder without a record.
    void add_folders_a_scan_leaves_out() {
        ClientFolder other = client("someone", "X", GUID_B);
        other.folder = "elsewhere";
        add(other);
        ClientFolder no_id = client("noid", "X", GUID_B);
        no_id.clientid.reset();
        add(no_id);
        ClientFolder broken = client("broken", "X", GUID_B);
        broken.extra = "not an option line\n";
        add(broken);
        fs::create_directories(data.path() / "nofile");
    }
    fs::path record_of(const std::string& folder) const { return data.path() / folder / "CLIENT"; }
    fs::path index_file() const { return data.path() / "Clients.index"; }
    ClientIndex index_on_disk() const {
        const auto bytes = read_file(index_file());
        if (!bytes)
            return {};
        return decode_index(*bytes).index.value_or(ClientIndex{{"undecodable", {}}});
    }

    TempFolder data;
    suite::FolderSettings settings{data.path().string(), "", "", "", {}};
};

bool is_compressed_guid(const std::string& text) {
    return text.size() == 26 && text.find_first_not_of(conversion) == std::string::npos;
}

} // namespace

TEST_F(ClientFolders, AnEmptyDataFolderGivesTheEmptyIndexFile) {
    const LoadedIndex loaded = _loadCdict(nullptr, settings);
    EXPECT_TRUE(loaded.index.empty());
    EXPECT_TRUE(loaded.writes.ok()) << loaded.writes.reason;
    EXPECT_EQ(read_file(index_file()), std::string("\x7D\x71\x01\x2E"));
}

TEST_F(ClientFolders, LiveScanListsClientsWhoseRecordNamesTheirFolder) {
    add(client("alex", "Alex Sample", GUID_A, {"SMR", "EXP"}));
    ClientFolder upper = client("abc", "Abe Cee", GUID_B);
    upper.folder = "ABC";
    add(upper);
    add_folders_a_scan_leaves_out();
    ClientFolder bare = client("bare", "", GUID_B);
    bare.fullname.reset();
    bare.empty_protocols = {"SMR", "AT"}; // sub-folders without any "Stages." entry
    add(bare);
    add(client("carol", "Carol", GUID_A, {"exp", "smr"})); // sub-folders in any letter case
    write_file(data.path() / "stray.txt", "not a folder");

    const ClientIndex expected{
        {"abc", IndexEntry{"abc", "Abe Cee", GUID_B, {}}},
        {"alex", IndexEntry{"alex", "Alex Sample", GUID_A, {"SMR", "EXP"}}},
        {"bare", IndexEntry{"bare", "", GUID_B, {}}},
        {"carol", IndexEntry{"carol", "Carol", GUID_A, {"SMR", "EXP"}}},
    };
    RecordingProgress progress;
    EXPECT_EQ(makeCDlist(&progress, settings), expected);
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"open Busy examining client files...", "close"}));
    EXPECT_FALSE(fs::exists(index_file())) << "a scan without back-fills writes no index";

    EXPECT_EQ(_loadCdict(nullptr, settings).index, expected);
    EXPECT_EQ(index_on_disk(), expected);
}

TEST_F(ClientFolders, HiddenAndSystemFoldersAreOnlyInTheShamList) {
    if (!attributes_kept())
        GTEST_SKIP() << "this file system keeps no folder attributes (user.DOSATTRIB)";
    add(client("live", "L", GUID_A));
    ClientFolder hidden = client("hidden", "H", GUID_A);
    hidden.attributes = platform::ATTRIBUTE_HIDDEN;
    add(hidden);
    ClientFolder system = client("sysid", "S", GUID_B, {"AT"});
    system.folder = "system"; // a sham scan does not hold the id to the folder name
    system.attributes = platform::ATTRIBUTE_SYSTEM;
    add(system);
    ClientFolder outside = client("../outside", "Evil", GUID_A);
    outside.folder = "sham";
    outside.attributes = platform::ATTRIBUTE_HIDDEN;
    add(outside);

    EXPECT_EQ(makeCDlist(nullptr, settings),
              (ClientIndex{{"live", IndexEntry{"live", "L", GUID_A, {}}}}));
    StreamCapture cerr(std::cerr);
    EXPECT_EQ(ShamClientList(nullptr, settings),
              (ClientIndex{{"hidden", IndexEntry{"hidden", "H", GUID_A, {}}},
                           {"sysid", IndexEntry{"sysid", "S", GUID_B, {"AT"}}}}));
    EXPECT_NE(cerr.text().find("'../outside' cannot name a folder"), std::string::npos)
        << cerr.text();
    EXPECT_EQ(makeCDlist(nullptr, settings, settings.DATAPATH + "/h*", false).size(), 1u);
}

TEST_F(ClientFolders, BackFillRewritesTheRecordFreshAndTheIndexListsTheNewGuid) {
    ClientFolder first = client("first", "One");
    first.extra = "# a comment\n[Info]\nRemark = kept ; inline\n[DEFAULT]\nshared=%(x)s\nx=1\n";
    add(first);
    add(client("second", "Two", "", {"AT"}));
    add(client("third", "Three", GUID_A));

    const ClientIndex scanned = makeCDlist(nullptr, settings);
    ASSERT_EQ(scanned.size(), 3u);
    const std::string guid = scanned.at("first").xguid;
    EXPECT_TRUE(is_compressed_guid(guid)) << guid;
    EXPECT_TRUE(is_compressed_guid(scanned.at("second").xguid));
    EXPECT_EQ(scanned.at("third").xguid, GUID_A);
    EXPECT_EQ(index_on_disk(), scanned) << "one rebuild after the scan lists every new GUID";

    // Fresh form: an empty line first, lower-case headers, no comments, defaults copied in.
    EXPECT_EQ(read_file(record_of("first")),
              text_file("\n[client]\nclientid=first\nfullname=One\nshared=1\nx=1\nxguid=" + guid +
                        "\n\n[info]\nremark=kept\nshared=1\nx=1\n"));
    EXPECT_FALSE(fs::exists(data.path() / "first" / "CLIENT$$"));
    EXPECT_FALSE(fs::exists(data.path() / "Clients.indexWORK"));

    EXPECT_EQ(makeCDlist(nullptr, settings), scanned) << "a GUID once written never changes";
}

// A section name with a dot was cut at it, "[Dr. Smith]" coming back as "[dr]" and a line
// " smith.phone=555": the record no longer loaded, or lost the option, or gained another.
TEST_F(ClientFolders, BackFillWritesSectionsWithDotsBackAsTheyWereRead) {
    const std::string sections[] = {"Dr. Smith", "Dr.#Smith", "Dr.rem Smith", "Dr.x:y"};
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        ClientFolder c = client("c" + std::to_string(i), "N");
        c.extra = "[" + sections[i] + "]\nphone=555\n";
        add(c);
    }
    const ClientIndex scanned = makeCDlist(nullptr, settings);
    ASSERT_EQ(scanned.size(), std::size(sections));
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        const std::string id = "c" + std::to_string(i);
        EXPECT_TRUE(is_compressed_guid(scanned.at(id).xguid)) << sections[i];
        const auto record = GetClientFile((data.path() / id).string());
        ASSERT_TRUE(record) << sections[i];
        const Mapping expected{{"__filename", record->at("__filename")},
                               {"client.clientid", id},
                               {"client.fullname", "N"},
                               {"client.xguid", scanned.at(id).xguid},
                               {platform::fold_case(sections[i]) + ".phone", "555"}};
        EXPECT_EQ(*record, expected) << sections[i];
    }
    EXPECT_EQ(makeCDlist(nullptr, settings), scanned) << "every record still loads";
}

TEST_F(ClientFolders, BackFillOfARecordTheKeyedFormCannotHoldLeavesItAsItWas) {
    ClientFolder semi = client("semi", "N");
    // "a\n\nb": the empty line inside the value would read back as a comment line.
    semi.extra = "[Notes]\ne=\"\"\nline=a\n %(e)s\n b\n";
    add(semi);
    const std::string before = *read_file(record_of("semi"));
    StreamCapture cerr(std::cerr);
    EXPECT_EQ(makeCDlist(nullptr, settings).at("semi").xguid, "Unknown");
    EXPECT_EQ(read_file(record_of("semi")), before);
    const std::string path = settings.DATAPATH + "/semi/CLIENT";
    EXPECT_NE(cerr.text().find("cannot write client record " + path +
                               ": option 'line' of section 'notes' would not read back as it is"),
              std::string::npos)
        << cerr.text();
    EXPECT_EQ(UpdateClientGUIDEntry("semi", settings).outcome, Outcome::not_written);
    EXPECT_EQ(read_file(record_of("semi")), before);
}

TEST_F(ClientFolders, DamagedIndexFilesAreRebuiltAsIfMissing) {
    add(client("alex", "Alex", GUID_A));
    const ClientIndex expected{{"alex", IndexEntry{"alex", "Alex", GUID_A, {}}}};
    for (const std::string& damaged : {std::string("garbage"), std::string("]."),
                                       std::string("}U\x02"
                                                   "abU\x01xs."),
                                       std::string("\x7D\x71\x01")}) {
        write_file(index_file(), damaged);
        EXPECT_EQ(_loadCdict(nullptr, settings).index, expected);
        EXPECT_EQ(index_on_disk(), expected);
    }
    fs::remove(index_file());
    fs::create_directory(index_file()); // exists, cannot be read, cannot be replaced
    StreamCapture cerr(std::cerr);
    const LoadedIndex loaded = _loadCdict(nullptr, settings);
    EXPECT_EQ(loaded.index, expected);
    EXPECT_EQ(loaded.writes.outcome, Outcome::not_written);
    const std::string told = "cannot write client index " + settings.DATAPATH + "/Clients.index: ";
    EXPECT_EQ(loaded.writes.reason.rfind(told, 0), 0u) << loaded.writes.reason;
    EXPECT_NE(cerr.text().find(loaded.writes.reason + "\n"), std::string::npos) << cerr.text();
}

TEST_F(ClientFolders, IndexRebuildReplacesTheOldIndexInOneStep) {
    add(client("alex", "Alex", GUID_A));
    write_file(index_file(), encode_index({}));
    NewClientIndexNeeded(nullptr, settings, true);
    EXPECT_EQ(index_on_disk().size(), 1u);

    // The work file cannot be made: the old index stays as it was.
    const std::string before = *read_file(index_file());
    add(client("bob", "Bob", GUID_B));
    fs::create_directory(data.path() / "Clients.indexWORK");
    {
        StreamCapture cerr(std::cerr);
        NewClientIndexNeeded(nullptr, settings, true);
    }
    EXPECT_EQ(read_file(index_file()), before);
    fs::remove(data.path() / "Clients.indexWORK");

    NewClientIndexNeeded(nullptr, settings, false);
    EXPECT_FALSE(fs::exists(index_file()));
}

TEST_F(ClientFolders, IdsThatAreNoSingleFolderNameNeverBuildAPath) {
#ifndef _WIN32
    // A folder name with a drive prefix is possible here (not on Windows); its id matches it, yet
    // is unsafe.
    ClientFolder drive = client("C:evil", "Evil", GUID_A);
    drive.folder = "c:evil";
    add(drive);
    add(client("fine", "Fine", GUID_B));
    StreamCapture cerr(std::cerr);
    EXPECT_EQ(makeCDlist(nullptr, settings).size(), 1u);
    EXPECT_NE(cerr.text().find("'C:evil' cannot name a folder"), std::string::npos) << cerr.text();
#endif

    for (const std::string id : {"..", ".", "a/b", "a\\b", "C:x", ""}) {
        EXPECT_FALSE(is_safe_clientid(id)) << id;
        EXPECT_EQ(UpdateClientGUIDEntry(id, settings).outcome, Outcome::no_record) << id;
        EXPECT_FALSE(CreateNewClientEntry(id, "N", "01/02/2000", "U", settings)) << id;
        ClientRecord record{{"client.clientid", id}};
        EXPECT_EQ(WriteClientFile(record, settings).outcome, Outcome::no_clientid) << id;
    }
    EXPECT_FALSE(fs::exists(data.path().parent_path() / "CLIENT"));
    EXPECT_TRUE(is_safe_clientid("client_7-b"));
}

TEST_F(ClientFolders, UpdateClientGuidEntryBackFillsOnlyWhatNeedsIt) {
    ClientFolder no_id = client("noid", "X");
    no_id.clientid.reset();
    add(no_id);
    add(client("has", "Has", GUID_A));
    add(client("lacks", "Lacks"));
    const std::string had = *read_file(record_of("has"));

    const struct {
        std::string id;
        Outcome outcome;
        std::string reason;
    } cases[] = {
        {"missing", Outcome::no_record,
         "no client record " + settings.DATAPATH + "/missing/CLIENT."},
        {"noid", Outcome::no_clientid,
         "client record " + settings.DATAPATH + "/noid/CLIENT. has no client id"},
        {"HAS", Outcome::done, ""},
    };
    for (const auto& c : cases) {
        const Result result = UpdateClientGUIDEntry(c.id, settings);
        EXPECT_EQ(result.outcome, c.outcome) << c.id;
        EXPECT_EQ(result.reason, c.reason) << c.id;
    }
    EXPECT_EQ(read_file(record_of("has")), had);
    EXPECT_FALSE(fs::exists(index_file()));

    EXPECT_TRUE(UpdateClientGUIDEntry("lacks", settings).ok());
    const auto record = GetClientFile((data.path() / "lacks").string());
    ASSERT_TRUE(record);
    EXPECT_TRUE(is_compressed_guid(record->at("client.xguid")));
    EXPECT_EQ(index_on_disk().at("lacks").xguid, record->at("client.xguid"));
}

TEST_F(ClientFolders, WriteClientFileRewritesInPlaceFreshAndMergesElsewhere) {
    ClientFolder alex = client("alex", "Alex", GUID_A);
    alex.extra = "; note\n";
    add(alex);
    const std::string path = (data.path() / "alex" / "Client.").string();
    auto record = ReadClientFile(path);
    ASSERT_TRUE(record);
    (*record)["pcode"] = "SMR";
    (*record)["client.fullname"] = "Alex Sample";

    const std::string other = (data.path() / "copy.ini").string();
    EXPECT_TRUE(WriteClientFile(*record, settings, other).ok());
    EXPECT_FALSE(record->count("pcode"));
    EXPECT_EQ(read_file(other), text_file("[client]\nclientid=alex\nfullname=Alex Sample\nxguid=" +
                                          GUID_A + "\n; note\n"));

    EXPECT_TRUE(WriteClientFile(*record, settings).ok());
    EXPECT_EQ(read_file(record_of("alex")),
              text_file("\n[client]\nclientid=alex\nfullname=Alex Sample\nxguid=" + GUID_A + "\n"));
    EXPECT_FALSE(ReadClientFile((data.path() / "none").string()));
    EXPECT_FALSE(GetClientFile((data.path() / "none").string()));
}

TEST_F(ClientFolders, FailedRewritesLeaveTheRecordWhole) {
    add(client("alex", "Alex"));
    const std::string before = *read_file(record_of("alex"));
    fs::create_directory(data.path() / "alex" / "CLIENT$$");
    StreamCapture cerr(std::cerr);
    auto record = ReadClientFile((data.path() / "alex" / "CLIENT.").string());
    ASSERT_TRUE(record);
    const std::string told = "cannot write client record " + settings.DATAPATH + "/alex/CLIENT.: ";
    for (const Result& result :
         {WriteClientFile(*record, settings), UpdateClientGUIDEntry("alex", settings)}) {
        EXPECT_EQ(result.outcome, Outcome::not_written);
        EXPECT_EQ(result.reason.rfind(told, 0), 0u) << result.reason;
    }
    const ClientIndex scanned = makeCDlist(nullptr, settings);
    EXPECT_EQ(scanned.at("alex").xguid, "Unknown");
    EXPECT_EQ(read_file(record_of("alex")), before);
    EXPECT_NE(cerr.text().find("cannot write client record"), std::string::npos);
}

TEST_F(ClientFolders, BackFillOnAFullDiskLeavesTheRecordWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "the full disk is made with fork and setrlimit, which Windows lacks";
#else
    add(client("alex", "Alex", "", {"SMR"}));
    const std::string before = *read_file(record_of("alex"));
    const auto outcome = on_full_disk(
        [&] { return static_cast<int>(UpdateClientGUIDEntry("alex", settings).outcome); });
    EXPECT_EQ(outcome, static_cast<int>(Outcome::not_written));
    EXPECT_EQ(read_file(record_of("alex")), before);
    EXPECT_FALSE(fs::exists(data.path() / "alex" / "CLIENT$$"));
#endif
}

TEST_F(ClientFolders, BackFillInAReadOnlyFolderLeavesTheRecordWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "the read-only folder is made with chmod, which Windows ignores";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: a read-only folder does not refuse root's writes";
    add(client("alex", "Alex"));
    const std::string before = *read_file(record_of("alex"));
    chmod((data.path() / "alex").c_str(), 0555);
    StreamCapture cerr(std::cerr);
    EXPECT_EQ(UpdateClientGUIDEntry("alex", settings).outcome, Outcome::not_written);
    chmod((data.path() / "alex").c_str(), 0755);
    EXPECT_EQ(read_file(record_of("alex")), before);
#endif
}

#ifndef _WIN32
// A new record is dated by the local calendar: 26 hours apart, two zones never share a date.
TEST_F(ClientFolders, CreateNewClientEntryDatesTheRecordInTheLocalZone) {
    const struct {
        const char* id;
        const char* zone;
        int hours_ahead; // of UTC
    } cases[] = {{"east", "UTC-14", 14}, {"west", "UTC+12", -12}};
    for (const auto& c : cases) {
        testsupport::ScopedEnv zone("TZ", c.zone);
        tzset();
        const std::time_t now = std::time(nullptr);
        const auto created = CreateNewClientEntry(c.id, "Zoned", "02/03/1990", "F", settings);
        ASSERT_TRUE(created) << c.zone;
        const std::time_t there = now + c.hours_ahead * 3600;
        char date[16];
        std::strftime(date, sizeof date, "%Y%m%d", std::gmtime(&there));
        EXPECT_EQ(created->at("Info.OriginDate"), date) << c.zone;
    }
    tzset();
}
#endif

TEST_F(ClientFolders, CreateNewClientEntryWritesAFreshRecordAndNeverReplacesOne) {
    const auto created =
        CreateNewClientEntry("newbie", "New Client", "02/03/1990", "F", settings, "first visit");
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->count("__filename"));
    EXPECT_TRUE(is_compressed_guid(created->at("client.xguid")));
    EXPECT_EQ(created->at("Info.OriginDate").size(), 8u);
    const auto loaded = GetClientFile((data.path() / "newbie").string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->at("client.fullname"), "New Client");
    EXPECT_EQ(loaded->at("client.biologicalsex"), "F");
    EXPECT_EQ(loaded->at("info.remark"), "first visit");
    EXPECT_EQ(read_file(record_of("newbie"))->substr(0, 1 + platform::LINE_END.size()),
              text_file("\n["));

    const std::string before = *read_file(record_of("newbie"));
    StreamCapture cerr(std::cerr);
    EXPECT_FALSE(CreateNewClientEntry("NEWBIE", "Other", "", "U", settings));
    EXPECT_EQ(read_file(record_of("newbie")), before);
}

TEST_F(ClientFolders, CreateNewClientEntryOnAFullDiskRemovesOnlyTheFolderItMade) {
#ifdef _WIN32
    GTEST_SKIP() << "the full disk is made with fork and setrlimit, which Windows lacks";
#else
    fs::create_directory(data.path() / "kept");
    for (const std::string id : {"fresh", "kept"}) {
        EXPECT_EQ(on_full_disk([&] {
                      return CreateNewClientEntry(id, "N", "1/2/2000", "U", settings) ? 0 : 1;
                  }),
                  1)
            << id;
    }
    EXPECT_FALSE(fs::exists(data.path() / "fresh"));
    EXPECT_TRUE(fs::is_empty(data.path() / "kept"));
#endif
}

// Every client folder a scan leaves out gives one line that names it and says why.
TEST_F(ClientFolders, EverySkippedClientIsToldWithItsReason) {
    add_folders_a_scan_leaves_out();
    fs::create_directories(data.path() / "folderrecord" / "CLIENT");
    add(client("fine", "Fine", GUID_B));
    write_file(data.path() / "stray.txt", "not a folder");
    struct Case {
        const char* folder;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"elsewhere", "its client record is that of client 'someone'"},
        {"noid", "its client record has no client id"},
        {"broken", "does not load: "},
        {"nofile", "it holds no client record"},
        {"folderrecord", "cannot be read: not a regular file"},
    };
#ifndef _WIN32
    // Neither a folder name with a drive prefix nor a link is made this simply on Windows.
    ClientFolder drive = client("C:evil", "Evil", GUID_A);
    drive.folder = "c:evil";
    add(drive);
    fs::create_directory_symlink(data.path() / "gone", data.path() / "linked");
    cases.push_back({"c:evil", "its client id 'C:evil' cannot name a folder"});
    cases.push_back({"linked", "its link leads to no folder: No such file or directory"});
#endif

    StreamCapture cerr(std::cerr);
    EXPECT_EQ(makeCDlist(nullptr, settings).size(), 1u);
    const std::string told = cerr.text();
    for (const auto& c : cases) {
        const std::string head =
            "client folder " + settings.DATAPATH + "/" + c.folder + " skipped: ";
        const auto line = told.find(head);
        ASSERT_NE(line, std::string::npos) << c.folder << "\n" << told;
        EXPECT_NE(told.substr(line, told.find('\n', line) - line).find(c.reason), std::string::npos)
            << told;
        EXPECT_EQ(told.find(head, line + 1), std::string::npos) << "told once: " << c.folder;
    }
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), std::ssize(cases)) << told;
}

// A back-fill that failed leaves "Unknown" in the index; the next load tries again, and once the
// cause is gone the GUID is written to the record and the index alike. A read-only record is
// never replaced, even where its folder may be written.
TEST_F(ClientFolders, AnUnknownGuidIsRetriedAtEveryLoadUntilTheBackFillSucceeds) {
    add(client("alex", "Alex"));
    const fs::path record = record_of("alex");
    const std::string before = *read_file(record);
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(record, read_only);
    StreamCapture cerr(std::cerr);
    EXPECT_EQ(_loadCdict(nullptr, settings).index.at("alex").xguid, "Unknown");
    EXPECT_EQ(index_on_disk().at("alex").xguid, "Unknown");
    EXPECT_EQ(_loadCdict(nullptr, settings).index.at("alex").xguid, "Unknown")
        << "the cause remains";
    auto loaded = ReadClientFile(record.string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(WriteClientFile(*loaded, settings).outcome, Outcome::not_written);
    EXPECT_EQ(read_file(record), before);
    const std::string told = "cannot write client record " + settings.DATAPATH + "/alex/CLIENT.: ";
    const auto at = cerr.text().find(told);
    ASSERT_NE(at, std::string::npos) << cerr.text();
    EXPECT_NE(cerr.text()[at + told.size()], '\n') << "the system's reason follows";

    fs::permissions(record, read_only | fs::perms::owner_write);
    const std::string guid = _loadCdict(nullptr, settings).index.at("alex").xguid;
    EXPECT_TRUE(is_compressed_guid(guid)) << guid;
    EXPECT_EQ(index_on_disk().at("alex").xguid, guid);
    EXPECT_EQ(ReadClientFile(record.string())->at("client.xguid"), guid);
}

// While another program holds the lock, one run (a load that scans and writes the index) waits
// for it once, writes nothing, and names every client it left without a GUID: one line each,
// never one wait and one message per record.
TEST_F(ClientFolders, ARunWaitsForTheLockOnceAndNamesWhatItLeftUnwritten) {
    for (const std::string id : {"amy", "bea", "cid"})
        add(client(id, "Name"));
    std::string why;
    const auto held = platform::FolderLock::take(data.path(), std::chrono::milliseconds(0), why);
    ASSERT_TRUE(held) << why;
    StreamCapture cerr(std::cerr);
    const LoadedIndex loaded = _loadCdict(nullptr, settings);
    EXPECT_EQ(loaded.writes.outcome, Outcome::not_written);
    EXPECT_EQ(loaded.writes.reason, "the client data folder " + settings.DATAPATH +
                                        " was not locked: another program kept " +
                                        platform::resolve_path(settings.DATAPATH).string() +
                                        " locked");
    EXPECT_EQ(loaded.index.size(), 3u);
    EXPECT_EQ(cerr.text(), "cannot lock the client data folder " + settings.DATAPATH +
                               ": another program kept " +
                               platform::resolve_path(settings.DATAPATH).string() + " locked\n" +
                               "not written, as the client data folder " + settings.DATAPATH +
                               " was not locked: the records of clients amy, bea, cid and the "
                               "client index\n");
    for (const std::string id : {"amy", "bea", "cid"}) {
        EXPECT_EQ(loaded.index.at(id).xguid, "Unknown");
        EXPECT_FALSE(ReadClientFile(record_of(id).string())->count("client.xguid")) << id;
        EXPECT_FALSE(fs::exists(data.path() / id / "CLIENT$$")) << id;
    }
    EXPECT_FALSE(fs::exists(index_file()));
}

#ifndef _WIN32
// A record or index that an administrator moved within the data folder is rewritten where its
// link leads; one whose link leads out of the folder is never written through, by a scan or by
// the keyed-config writer.
TEST_F(ClientFolders, RegistryWritesFollowLinksOnlyWithinTheDataFolder) {
    TempFolder outside;
    write_file(outside / "precious", "precious");
    fs::create_symlink(outside / "precious", index_file());
    add(client("amy", "Amy"));
    fs::rename(record_of("amy"), outside / "amy.record");
    fs::create_symlink(outside / "amy.record", record_of("amy"));
    const std::string amy_before = *read_file(outside / "amy.record");
    add(client("bea", "Bea"));
    fs::create_directory(data.path() / "moved");
    fs::rename(record_of("bea"), data.path() / "moved" / "bea.record");
    fs::create_symlink("../moved/bea.record", record_of("bea"));

    StreamCapture cerr(std::cerr);
    const LoadedIndex loaded = _loadCdict(nullptr, settings);
    EXPECT_EQ(loaded.writes.outcome, Outcome::not_written);
    EXPECT_EQ(read_file(outside / "precious"), "precious");
    EXPECT_EQ(read_file(outside / "amy.record"), amy_before);
    EXPECT_EQ(loaded.index.at("amy").xguid, "Unknown");
    const auto bea = ReadClientFile((data.path() / "moved" / "bea.record").string());
    ASSERT_TRUE(bea && bea->count("client.xguid"));
    EXPECT_EQ(loaded.index.at("bea").xguid, bea->at("client.xguid"));
    EXPECT_TRUE(fs::is_symlink(record_of("bea")));
    const std::string told = cerr.text();
    const std::string out_of = ", outside " + data.path().string() + "; nothing was written";
    EXPECT_NE(told.find("cannot write client index " + settings.DATAPATH +
                        "/Clients.index: it is a symbolic link to " +
                        fs::canonical(outside / "precious").string() + out_of),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("cannot write client record " + settings.DATAPATH +
                        "/amy/CLIENT: it is a symbolic link to " +
                        fs::canonical(outside / "amy.record").string() + out_of),
              std::string::npos)
        << told;

    auto amy = ReadClientFile(record_of("amy").string());
    ASSERT_TRUE(amy);
    (*amy)["client.fullname"] = "Someone Else";
    EXPECT_EQ(WriteConfig(*amy, settings.DATAPATH).outcome, Outcome::not_written);
    EXPECT_EQ(WriteClientFile(*amy, settings).outcome, Outcome::not_written);
    EXPECT_EQ(read_file(outside / "amy.record"), amy_before);
}
#endif
