// The whole loop over a demo suite, driven by scripted answers: every saved report is compared
// byte for byte with what tamrel-avg reports for the same recordings.
#include "app/loop.hpp"
#include "gui/app/mainloop.hpp"
#include "platform/names.hpp"
#include "suite/settings.hpp"

#include "run_program.hpp"
#include "scripted_dialogs.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::read_file;
using testsupport::run_program;
using testsupport::ScopedEnv;
using testsupport::ScriptedDialogs;
using testsupport::TempFolder;
using Pass = ScriptedDialogs::Pass;

namespace fs = std::filesystem;

namespace {

class WholeLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(run_program(TAMREL_DEMO, {root.path().string()}).status, 0);
        const auto loaded = suite::get_env();
        ASSERT_TRUE(loaded);
        settings = *loaded;
    }
    // The file lines of a client's listing, and their paths, in listing order.
    std::vector<int> files_of(const std::string& client) {
        paths.clear();
        std::vector<int> lines;
        const auto listing =
            picker::RawSumFilelist(settings.DATAPATH + "/" + client, std::nullopt, 0, "SUM");
        for (const auto& item : listing)
            if (item.group == 0) {
                lines.push_back(item.offset);
                paths.push_back(item.path);
            }
        return lines;
    }
    // What tamrel-avg reports for `files`, as a saved report holds it: no line end at the end.
    std::string expected(const std::vector<std::string>& files, int forced) {
        std::vector<std::string> args{"report", "-t", std::to_string(forced)};
        args.insert(args.end(), files.begin(), files.end());
        const auto result = run_program(TAMREL_AVG, args);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_TRUE(result.output.ends_with("\n"));
        return result.output.substr(0, result.output.size() - 1);
    }
    // The export and print folders: the paths file names them as the Windows install does.
    fs::path exports() const { return platform::resolve_path(settings.EXPORTPATH); }
    fs::path prints() const { return platform::resolve_path(settings.PRINTPATH); }
    std::optional<std::string> saved(const std::string& name) {
        return read_file(exports() / name);
    }

    TempFolder root;
    ScopedEnv suite{"TAMREL_ROOT", root.path().string()};
    suite::FolderSettings settings;
    std::vector<std::string> paths;
};

TEST_F(WholeLoop, SavedReportsMatchTheCommandLineByteForByte) {
    ScriptedDialogs dialogs;
    const auto ada = files_of("C1001");
    const auto ada_paths = paths;
    const auto ben = files_of("C1002");
    const auto ben_paths = paths;
    ASSERT_GE(ada.size(), 3u);
    ASSERT_GE(ben.size(), 2u);
    const std::string save = "Save (to export folder)";
    dialogs.script = {Pass{"C1001", ada, "", save},
                      Pass{"C1001", std::vector<int>{ada[1]}, " 12.9 ", save},
                      Pass{"C1002", ben, "1e2", save},
                      Pass{"C1003", std::vector<int>{}, "0"}, // nothing ticked: straight back
                      Pass{"C1002", ben, "", "OK"},
                      Pass{"C1001", ada, "", std::nullopt}, // closing the report ends the program
                      Pass{"C1002"}};
    // A folder carrying the first report name is skipped like a file.
    fs::create_directory(exports() / "C1002_00_avg.txt");

    app::loop(dialogs, settings);

    EXPECT_EQ(dialogs.script.size(), 1u);
    EXPECT_EQ(dialogs.reports.size(), 5u);
    EXPECT_EQ(saved("C1001_00_avg.txt"), expected(ada_paths, 0));
    EXPECT_EQ(saved("C1001_01_avg.txt"), expected({ada_paths[1]}, 12));
    EXPECT_EQ(saved("C1002_01_avg.txt"), expected(ben_paths, 100));
    EXPECT_TRUE(fs::is_directory(exports() / "C1002_00_avg.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(exports()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 4u);
    EXPECT_TRUE(fs::is_empty(prints()));
    // The dialog got the figures each report was made of, and the threshold it was made with.
    ASSERT_EQ(dialogs.results.size(), 5u);
    for (std::size_t i = 0; i < dialogs.results.size(); ++i)
        EXPECT_EQ(averaging::report_lines(dialogs.results[i].report.files), dialogs.reports[i]);
    EXPECT_EQ(dialogs.results[0].report.files.size(), ada.size());
    EXPECT_EQ(dialogs.results[1].forced, 12);
    EXPECT_EQ(dialogs.results[2].clientid, "C1002");
}

} // namespace
