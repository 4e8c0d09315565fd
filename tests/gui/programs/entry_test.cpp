/*
 * Runs the built programs as child processes and judges them by exit status, output and the files
 * they leave. Each test holds a Headless object, whose environment the children inherit: an
 * offscreen display and an empty temporary folder as the suite's root. Tests that need data fill
 * that root first, either with a few files or with the demo program, and then start the program
 * under test on it. One test forks by hand, because its program is expected to keep waiting for a
 * user.
 */
#include "pdf_tools.hpp"
#include "platform/version.hpp"
#include "run_program.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::run_program;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
using testsupport::write_file;

namespace {

// A headless desktop session: the toolkit otherwise warns on its own about the missing
// per-user runtime folder that every desktop session provides.
struct Headless {
    // The order of the members matters. They are initialised from top to bottom, so each folder
    // must stand above the variable that takes its path, and they are destroyed from bottom to
    // top, so a folder outlives the variable naming it.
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
    // Silent means on both streams, and no error log may appear in the suite's root either.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_FALSE(std::filesystem::exists(run.root.path() / "ERRORLOG.txt"));
}

TEST(Program, EndsWithStatusFourWhenAFolderIsMissing) {
    Headless run;
    // Names the client and export folders but not PrintDir, the one entry that the complete file
    // in the next test adds.
    write_file(run.root.path() / "Preferences" / "Settings" / "paths.nin",
               "Client_info=C:\\Tamrel\\ClientData\nExportDir=C:\\Tamrel\\Export\n");
    EXPECT_EQ(run_program(RECOMPUTE_AVERAGES).status, 4);
}

TEST(Program, WithCompleteFolderSettingsItWaitsInTheClientSelection) {
    Headless run;
    write_file(run.root.path() / "Preferences" / "Settings" / "paths.nin",
               "Client_info=C:\\Tamrel\\ClientData\nExportDir=C:\\Tamrel\\Export\n"
               "PrintDir=C:\\Tamrel\\Print\n");
    // The paths file says C:\Tamrel\ClientData, yet the program finds this record and writes its
    // index beside it: the C:\Tamrel prefix stands for the folder in TAMREL_ROOT.
    write_file(run.root.path() / "ClientData" / "alex" / "CLIENT",
               "[client]\nclientid=alex\nxguid=18DJQFAEBVM7P34V1QFJLESCBL\n");
    // Forked by hand since the program does not end by itself, and the test has to watch and stop
    // it while it runs.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        // The stray arguments are deliberate: the program has to start despite them. execl returns
        // on failure alone, and _exit then leaves without running the test program's exit handlers
        // or flushing its copied buffers a second time.
        execl(RECOMPUTE_AVERAGES, RECOMPUTE_AVERAGES, "--unknown", "x", nullptr);
        _exit(127);
    }
    // The client list is built from a fresh index before the selection shows, and the program
    // then waits there for the user.
    const auto index = run.root.path() / "ClientData" / "Clients.index";
    int status = 0;
    bool exited = false;
    // Waits up to 600 times 50 ms, about 30 seconds, and stops early when the index appears or the
    // child has ended.
    for (int i = 0; i < 600 && !std::filesystem::exists(index) && !exited; ++i) {
        // With WNOHANG waitpid gives 0 while the child runs and its pid once it has ended. That
        // second answer also reaps it, after which the pid must be neither waited for nor
        // signalled, hence the checks of exited below.
        exited = waitpid(child, &status, WNOHANG) == child;
        usleep(50000);
    }
    EXPECT_TRUE(std::filesystem::exists(index));
    if (!exited) {
        // The index is written before the selection shows, so a program that failed just after
        // writing it would still look alive. The extra 200 ms catch that.
        usleep(200000);
        exited = waitpid(child, &status, WNOHANG) == child;
    }
    EXPECT_FALSE(exited) << "the program ended by itself, status " << status;
    if (!exited) {
        // The blocking wait after the signal reaps the child, so it is gone before the temporary
        // folders are removed.
        kill(child, SIGTERM);
        waitpid(child, &status, 0);
    }
}

TEST(SuiteDialogs, WithoutFolderSettingsTellsWhereItLooked) {
    Headless run;
    const auto result = run_program(SUITE_DIALOGS);
    // Here the status is 1, not the 4 of the program above, and the message on the error stream
    // names the root that was searched.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("suite-dialogs: no usable paths file under"), std::string::npos);
    EXPECT_NE(result.errors.find(run.root.path().string()), std::string::npos);
}

// The README's screenshots are made by this program on a demo suite (scripts/screenshots).
TEST(Screenshots, TheDemoSuitesWindowsAreSavedAsPictures) {
    Headless run;
    // The demo suite is written into the folder that TAMREL_ROOT names, which is where the
    // screenshot program then finds it.
    ASSERT_EQ(run_program(TAMREL_DEMO, {run.root.path().string()}).status, 0);
    TempFolder out;
    const auto result = run_program(TAMREL_SCREENSHOTS, {out.path().string()});
    EXPECT_EQ(result.status, 0) << result.errors;
    for (const char* name :
         {"clients.png", "sessions.png", "report.png", "trend.png", "bids-export.png"}) {
        const auto png = testsupport::read_file(out.path() / name);
        ASSERT_TRUE(png) << name;
        // The PNG signature, then the header chunk with the width as a big-endian 32-bit number.
        ASSERT_GT(png->size(), 24u) << name;
        EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
        // Plain char may be signed; without the cast a byte of 0x80 or more would be extended with
        // one bits and spoil the number put together below.
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>((*png)[at]); };
        // Eight signature bytes, four of chunk length and four of chunk type put the width at
        // offset 16. The bytes 0, 0, 3, 32 would give 3 * 256 + 32 = 800.
        const unsigned width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
        EXPECT_GE(width, 200u) << name;
    }
    const auto pdf = testsupport::read_file(out.path() / "progress.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->substr(0, 5), "%PDF-");
    // Closing the report ended the flow: nothing was saved into the suite.
    EXPECT_TRUE(std::filesystem::is_empty(run.root.path() / "Export"));
}

// --texts writes what each picture shows, picture by picture, for comparing two systems' pictures
// drawn in different fonts (scripts/test-windows).
TEST(Screenshots, TextsOptionWritesWhatEachPictureShows) {
    Headless run;
    ASSERT_EQ(run_program(TAMREL_DEMO, {run.root.path().string()}).status, 0);
    TempFolder out;
    const std::filesystem::path texts = out.path() / "texts.txt";
    // Old content that must be gone at the end, which shows that the file is replaced and not
    // appended to.
    write_file(texts, "left from an earlier run\n");
    const auto result =
        run_program(TAMREL_SCREENSHOTS, {out.path().string(), "--texts", texts.string()});
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto written = testsupport::read_file(texts);
    ASSERT_TRUE(written);
    std::size_t at = 0;
    for (const char* line :
         {"== clients.png\ntitle: Recompute averages " TAMREL_VERSION "     Select Client\n",
          "line: C1001 ", "button: OK\nbutton: Cancel\n",
          "== sessions.png\ntitle: Select Sessions\nline: TBR", "\nline:     2026-09-08 ",
          "(S001.RAW)\n", "== report.png\ntitle: Averages\n",
          "C:\\Tamrel\\Clients/C1001/TBR/S001.RAW  (2026-09-08)\n",
          "button: Save (to export folder)\n", "== trend.png\ntitle: Trend chart C1001\n",
          "axis: Sessions in date order\n", "tick: 2026-09-08\n", "legend: TBR per period\n",
          "== bids-export.png\ntitle: Export (BIDS)\n", "button: OK\nbutton: Cancel\n"}) {
        // Searching on from the last match makes the order count, so a button line is looked for
        // behind its own picture's title. The search resumes at the start of that match, not its
        // end, so neighbouring pieces may overlap, and the same piece listed twice in a row would
        // be satisfied by one place.
        const std::size_t found = written->find(line, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << line << "\" after byte " << at << " of\n"
                                            << *written;
        at = found;
    }
    EXPECT_EQ(written->find("earlier run"), std::string::npos);
}

// Under a decimal-comma locale the pictures show what they show in the C locale: the report's
// figures, the legend's slope, the ticks and the progress report's figures with the point.
TEST(Screenshots, ShowTheSameTextsUnderADecimalCommaLocale) {
    Headless run;
    ASSERT_EQ(run_program(TAMREL_DEMO, {run.root.path().string()}).status, 0);
    TempFolder out;
    // LOCPATH is where glibc looks for compiled locales, so the test does not depend on the German
    // one being installed on the system.
    ScopedEnv locales("LOCPATH", DECIMAL_COMMA_LOCPATH);
    std::vector<std::string> texts, pages;
    // C runs first, so index 0 is the reference and index 1 the decimal-comma run.
    for (const std::string locale : {"C", "de_DE.UTF-8"}) {
        // LC_ALL overrides LANG and the other LC_ variables, whatever the calling environment has
        // set.
        ScopedEnv all("LC_ALL", locale);
        const std::filesystem::path folder = out.path() / locale;
        const auto result = run_program(
            TAMREL_SCREENSHOTS, {folder.string(), "--texts", (folder / "texts.txt").string()});
        ASSERT_EQ(result.status, 0) << locale << ": " << result.errors;
        const auto written = testsupport::read_file(folder / "texts.txt");
        ASSERT_TRUE(written) << locale;
        texts.push_back(*written);
        pages.push_back(testsupport::pdf_text((folder / "progress.pdf").string()));
    }
    // The reference is checked for a known figure before the comparison, as two texts that both
    // lacked the figures would be equal as well.
    EXPECT_NE(texts[0].find("label:    1 T=  "), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], texts[0]);
    // Looks for the slope with a decimal point; a comma from the locale would make the second text
    // differ from this one.
    EXPECT_NE(pages[0].find("TBR -0.10 per session"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[1], pages[0]);
}
