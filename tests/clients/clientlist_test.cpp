#include "clients/clientlist.hpp"

#include "synth/clientbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

using namespace clients;
using synth::client;
using testsupport::TempFolder;

namespace {

const std::string GUID_A = "18DJQFAEBVM7P34V1QFJLESCBL";

TEST(HIPAAstring, DisplayModesByFirstCharacter) {
    struct Case {
        std::string name, mode, shown;
    };
    const Case cases[] = {
        {"Alex Sample", "All", "Alex Sample"},
        {"Alex  Sample", "All", "Alex  Sample"}, // "A" keeps the name as stored
        {"Alex Sample", "GUID", GUID_A},
        {"Alex  Sample", "First", "Alex S*****"},
        {"Alex  Sample", "Initials", "A*** S*****"},
        {"Alex Sample", "all", "A*** S*****"}, // letter case of the mode counts
        {"Alex Sample", "", "A*** S*****"},
        {"", "First", ""},
        {"", "Initials", ""},
        {"Madonna", "First", "Madonna"},
        {"Jo Ann  de Vries", "First", "Jo A** d* V****"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HIPAAstring(c.name, GUID_A, c.mode), c.shown) << c.name << " / " << c.mode;
}

TEST(HIPAA, RecordWithoutGuidOrName) {
    EXPECT_EQ(HIPAA({{"client.fullname", "Alex Sample"}}, "GUID"), "UnknownGuid");
    EXPECT_EQ(HIPAA({{"client.fullname", "Alex Sample"}, {"client.xguid", GUID_A}}, "G"), GUID_A);
    EXPECT_EQ(HIPAA({{"client.xguid", GUID_A}}, "All"), "");
}

TEST(Igsort, ByteOrderOfLowerCasedTexts) {
    EXPECT_EQ(_igsort("alex", "Bob"), -1);
    EXPECT_EQ(_igsort("Bob", "carol"), -1);
    EXPECT_EQ(_igsort("BOB", "bob"), 0);
    EXPECT_EQ(_igsort("b_x", "bax"), -1); // "_" (0x5F) sorts before "a", as in lower case
    EXPECT_EQ(_igsort("B_x", "bAx"), -1);
    EXPECT_EQ(_igsort("zed", "Z"), 1);
}

TEST(ListLines, PlainAndProtocolColumns) {
    EXPECT_EQ(_makecname("client7", "Alex Sample"),
              "client7" + std::string(25, ' ') + " Alex Sample");
    const std::string longid(40, 'x');
    EXPECT_EQ(_makecname(longid, "N"), longid + " N");
    EXPECT_EQ(_makecline("SMR", "c", "N"), "SMR  " + _makecname("c", "N"));
    EXPECT_EQ(_makecline("AT", "c", "N"), "AT   " + _makecname("c", "N"));
    EXPECT_EQ(_makecline("EXPX", "c", "N"), "EXP  " + _makecname("c", "N"));
}

class ClientList : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.DATAPATH = data.path().string();
        settings.EXPORTPATH = settings.PRINTPATH = data.path().string();
        for (const auto& c : {client("carol", "Carol Cee", GUID_A, {"AT"}),
                              client("Bob", "Bob  Bee", GUID_A, {"EXP", "SMR"}),
                              client("alex", "Alex Sample", GUID_A, {})})
            ASSERT_TRUE(synth::write_client_folder(data.path(), c).ok());
    }
    TempFolder data;
    suite::FolderSettings settings;
};

TEST_F(ClientList, PlainModeSortsIdsWithoutLetterCase) {
    EXPECT_EQ(
        makeClist(nullptr, 0, settings),
        (std::vector<std::string>{_makecname("alex", "Alex Sample"), _makecname("Bob", "Bob  Bee"),
                                  _makecname("carol", "Carol Cee")}));
}

TEST_F(ClientList, DisplayModeMasksNames) {
    EXPECT_EQ(makeClist(nullptr, 0, settings, std::nullopt, 0, "First")[1],
              _makecname("Bob", "Bob B**"));
    EXPECT_EQ(makeClist(nullptr, 0, settings, std::nullopt, 0, "GUID")[0],
              _makecname("alex", GUID_A));
}

TEST_F(ClientList, ProtocolModeGivesALinePerClassInClassOrder) {
    EXPECT_EQ(makeClist(nullptr, 1, settings),
              (std::vector<std::string>{_makecline("SMR", "Bob", "Bob  Bee"),
                                        _makecline("EXP", "Bob", "Bob  Bee"),
                                        _makecline("AT", "carol", "Carol Cee")}));
}

} // namespace
