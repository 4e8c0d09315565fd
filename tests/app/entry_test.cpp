#include "run_program.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

using testsupport::run_program;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
using testsupport::write_file;

namespace {

// A headless desktop session: the toolkit otherwise warns on its own about the missing
// per-user runtime folder that every desktop session provides.
struct Headless {
    ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    TempFolder runtime;
    ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", runtime.path().string()};
    TempFolder root;
    ScopedEnv suite{"TAMREL_ROOT", root.path().string()};
};

} // namespace

TEST(Program, EndsWithStatusFourSilentlyWithoutFolderSettings) {
    Headless run;
    const auto result = run_program(RECOMPUTE_AVERAGES);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_FALSE(std::filesystem::exists(run.root.path() / "ERRORLOG.txt"));
}

TEST(Program, EndsWithStatusFourWhenAFolderIsMissing) {
    Headless run;
    write_file(run.root.path() / "Preferences" / "Settings" / "paths.nin",
               "Client_info=C:\\Tamrel\\ClientData\nExportDir=C:\\Tamrel\\Export\n");
    EXPECT_EQ(run_program(RECOMPUTE_AVERAGES).status, 4);
}

TEST(Program, RunsWithCompleteFolderSettingsAndIgnoresArguments) {
    Headless run;
    write_file(run.root.path() / "Preferences" / "Settings" / "paths.nin",
               "Client_info=C:\\Tamrel\\ClientData\nExportDir=C:\\Tamrel\\Export\n"
               "PrintDir=C:\\Tamrel\\Print\n");
    const auto result = run_program(RECOMPUTE_AVERAGES, {"--unknown", "x"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
}
