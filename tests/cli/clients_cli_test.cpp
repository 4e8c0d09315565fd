#include "clients/clients.hpp"
#include "run_program.hpp"
#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>

using synth::client;
using testsupport::run_program;

TEST(TamrelAvgClients, PrintsTheIndexAsJsonAndWritesItWhenMissing) {
    testsupport::TempFolder data;
    synth::write_client_folder(
        data.path(), client("alex", "Alex Sample", "18DJQFAEBVM7P34V1QFJLESCBL", {"SMR", "EXP"}));
    synth::write_client_folder(data.path(), client("zoe", "Zo\xEB Q"));

    const auto result = run_program(TAMREL_AVG, {"clients", data.path().string()});
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto json = nlohmann::json::parse(result.output);
    EXPECT_EQ(json["alex"], nlohmann::json::parse(
                                R"(["alex", "Alex Sample", "18DJQFAEBVM7P34V1QFJLESCBL",
                                    ["SMR", "EXP"]])"));
    EXPECT_EQ(json["zoe"][1], "Zo\xC3\xAB Q");
    const std::string guid = json["zoe"][2];
    EXPECT_EQ(guid.size(), 26u) << "a record without a GUID gets one";
    EXPECT_EQ(json["zoe"][3], nlohmann::json::array());
    EXPECT_TRUE(std::filesystem::exists(data.path() / "Clients.index"));

    const auto again = run_program(TAMREL_AVG, {"clients", data.path().string()});
    EXPECT_EQ(again.output, result.output) << "read back from Clients.index";
}

// The GUID back-fill of a record with "[Dr. Smith]": the client is listed with its GUID and stays
// listed, and a record the keyed form cannot hold is left as it was, status 1, the record named.
TEST(TamrelAvgClients, BackFillKeepsSectionsWithDotsAndRefusesWhatTheFormCannotHold) {
    testsupport::TempFolder data;
    auto smith = client("smith", "N");
    smith.extra = "[Dr. Smith]\nphone=555\n";
    synth::write_client_folder(data.path(), smith);
    const auto result = run_program(TAMREL_AVG, {"clients", data.path().string()});
    ASSERT_EQ(result.status, 0) << result.errors;
    const std::string guid = nlohmann::json::parse(result.output)["smith"][2];
    EXPECT_EQ(guid.size(), 26u);
    EXPECT_EQ(testsupport::read_file(data.path() / "smith" / "CLIENT"),
              testsupport::text_file("\n[client]\nclientid=smith\nfullname=N\nxguid=" + guid +
                                     "\n\n[dr. smith]\nphone=555\n"));
    std::filesystem::remove(data.path() / "Clients.index");
    EXPECT_EQ(run_program(TAMREL_AVG, {"clients", data.path().string()}).output, result.output);

    auto semi = client("semi", "N");
    semi.extra = "[Notes]\ne=\"\"\nline=a\n %(e)s\n b\n"; // "a\n\nb" no lines can hold
    synth::write_client_folder(data.path(), semi);
    const std::string before = synth::client_record_text(semi);
    std::filesystem::remove(data.path() / "Clients.index"); // a client added behind its back
    const auto refused = run_program(TAMREL_AVG, {"clients", data.path().string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(nlohmann::json::parse(refused.output)["semi"][2], "Unknown");
    EXPECT_NE(refused.errors.find("cannot write client record " + (data / "semi") +
                                  "/CLIENT: option 'line' of section 'notes'"),
              std::string::npos)
        << refused.errors;
    EXPECT_EQ(testsupport::read_file(data.path() / "semi" / "CLIENT"), before);
}

TEST(TamrelAvgClients, AFolderThatCannotBeReadIsStatusOne) {
    testsupport::TempFolder data;
    const std::string missing = data / "missing";
    const auto result = run_program(TAMREL_AVG, {"clients", missing});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(missing), std::string::npos) << result.errors;
    EXPECT_EQ(run_program(TAMREL_AVG, {"clients"}).status, 2);
}

// Two copies of the program back-filling the same folder at once, round after round: each record
// gets one GUID and keeps it, and both copies, and the index they leave, list that one.
TEST(TamrelAvgClients, TwoCopiesBackFillingAtOnceAgreeOnEveryGuid) {
    constexpr int ROUNDS = 8, CLIENTS = 24;
    for (int round = 0; round < ROUNDS; ++round) {
        testsupport::TempFolder data;
        for (int i = 0; i < CLIENTS; ++i)
            synth::write_client_folder(data.path(), client("c" + std::to_string(i), "Name"));
        testsupport::ProgramRun first, second;
        std::thread a([&] { first = run_program(TAMREL_AVG, {"clients", data.path().string()}); });
        std::thread b([&] { second = run_program(TAMREL_AVG, {"clients", data.path().string()}); });
        a.join();
        b.join();
        ASSERT_EQ(first.status, 0) << first.errors;
        ASSERT_EQ(second.status, 0) << second.errors;
        const auto after = run_program(TAMREL_AVG, {"clients", data.path().string()});
        const auto listed = {nlohmann::json::parse(first.output),
                             nlohmann::json::parse(second.output),
                             nlohmann::json::parse(after.output)};
        for (int i = 0; i < CLIENTS; ++i) {
            const std::string id = "c" + std::to_string(i);
            const auto record = clients::ReadClientFile(data / (id + "/CLIENT"));
            ASSERT_TRUE(record && record->count("client.xguid")) << id;
            for (const auto& json : listed)
                EXPECT_EQ(json[id][2], record->at("client.xguid"))
                    << "round " << round << " " << id;
        }
    }
}
