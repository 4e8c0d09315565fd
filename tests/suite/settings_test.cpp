#include "suite/settings.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using suite::get_env;
using testsupport::SuiteRootFolder;
using testsupport::write_file;

namespace {

struct Folders {
    std::string data, exports, print;
};

struct Case {
    const char* what;
    const char* paths_file;
    std::optional<Folders> expected;
};

const std::string COMPLETE = "Client_info=C:\\Tamrel\\ClientData\n"
                             "ExportDir=C:\\Tamrel\\Export\n"
                             "PrintDir=C:\\Tamrel\\Print\n";

} // namespace

TEST(GetEnv, ReadsThePathsFileLineByLine) {
    const Case cases[] = {
        {"plain", "Client_info=d\nExportDir=e\nPrintDir=p\n", Folders{"d", "e", "p"}},
        {"blanks around the value go, blanks inside stay",
         "Client_info =   C:\\My Data\\x  \t\nExportDir=e\nPrintDir=p\n",
         Folders{"C:\\My Data\\x", "e", "p"}},
        {"only the first = splits", "Client_info=a=b\nExportDir==e\nPrintDir=p\n",
         Folders{"a=b", "=e", "p"}},
        {"CR LF line ends", "Client_info=d\r\nExportDir=e\r\nPrintDir=p\r\n",
         Folders{"d", "e", "p"}},
        {"a later line wins", "Client_info=d\nExportDir=e1\nExportDir=e2\nPrintDir=p",
         Folders{"d", "e2", "p"}},
        {"an empty later value wins", "Client_info=d\nExportDir=e1\nExportDir=\nPrintDir=p\n",
         std::nullopt},
        {"a later line without = changes nothing",
         "Client_info=d\nExportDir=e\nPrintDir=p\nClient_info is here\n", Folders{"d", "e", "p"}},
        {"a line with two keys counts as the data folder only",
         "Client_info ExportDir=x\nPrintDir=p\n", std::nullopt},
        {"two keys, the export folder set elsewhere",
         "ExportDir=e\nClient_info ExportDir=x\nPrintDir=p\n", Folders{"x", "e", "p"}},
        {"the key anywhere in the line", "[Paths] MyClient_infoDir=d\nExportDir=e\nPrintDir=p\n",
         Folders{"d", "e", "p"}},
        {"a commented entry still counts", "Client_info=d\n;ExportDir=e\nPrintDir=p\n",
         Folders{"d", "e", "p"}},
        {"keys in another letter case are not recognised",
         "client_info=d\nEXPORTDIR=e\nprintdir=p\n", std::nullopt},
        {"a key without = is skipped and reading goes on",
         "Client_info\nClient_info=d\nExportDir=e\nPrintDir=p\n", Folders{"d", "e", "p"}},
        {"a missing key", "Client_info=d\nExportDir=e\n", std::nullopt},
        {"only blanks after =", "Client_info=   \nExportDir=e\nPrintDir=p\n", std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SuiteRootFolder root;
        write_file(root.path() / "Preferences" / "Settings" / "paths.nin", c.paths_file);
        const auto settings = get_env();
        ASSERT_EQ(settings.has_value(), c.expected.has_value()) << c.what;
        if (!settings)
            continue;
        EXPECT_EQ(settings->DATAPATH, c.expected->data) << c.what;
        EXPECT_EQ(settings->EXPORTPATH, c.expected->exports) << c.what;
        EXPECT_EQ(settings->PRINTPATH, c.expected->print) << c.what;
    }
}

TEST(GetEnv, CarriesTheInstallFolderAndTheFixedFont) {
    SuiteRootFolder root;
    write_file(root.path() / "Preferences" / "Settings" / "paths.nin", COMPLETE);
    const auto settings = get_env();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->PROGRAMPATH, root.path().string());
    EXPECT_EQ(settings->FIXFONT.family, "Lucida Console");
    EXPECT_EQ(settings->FIXFONT.size, 10);
    // Values stay as the file gives them; paths are mapped when they are opened.
    EXPECT_EQ(settings->DATAPATH, "C:\\Tamrel\\ClientData");
}

TEST(GetEnv, FindsThePathsFileInAnyLetterCase) {
    SuiteRootFolder root;
    write_file(root.path() / "PREFERENCES" / "settings" / "Paths.Nin", COMPLETE);
    EXPECT_TRUE(get_env());
}

TEST(GetEnv, NothingWithoutAReadablePathsFile) {
    SuiteRootFolder root;
    EXPECT_FALSE(get_env());
    std::filesystem::create_directories(root.path() / "Preferences" / "Settings" / "paths.nin");
    EXPECT_FALSE(get_env()) << "a folder in place of the file";
#ifndef _WIN32
    std::filesystem::remove(root.path() / "Preferences" / "Settings" / "paths.nin");
    ASSERT_EQ(mkfifo((root.path() / "Preferences" / "Settings" / "paths.nin").c_str(), 0600), 0);
    EXPECT_FALSE(get_env()) << "a FIFO in place of the file, which would block the start";
#endif
}
