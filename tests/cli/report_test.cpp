/*
 * Runs the demo suite generator and the averaging program as child processes and holds their
 * output, messages and exit status against the same work done in process by the averaging, picker,
 * clients and suite code. Each test generates a suite into a temporary folder of its own, so no
 * test relies on another's files or order. The report command's status carries meaning throughout:
 * 0 when the run succeeds, 1 when a file fails, 2 for bad usage. Several tests take one run as the
 * reference and demand byte-identical output from the others.
 */
#include "averaging/averaging.hpp"
#include "clients/archives.hpp"
#include "picker/listing.hpp"
#include "platform/names.hpp"
#include "run_program.hpp"
#include "suite/settings.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using testsupport::run_program;

namespace {

// The length test comes first because size() - 4 is unsigned and would wrap on a shorter name,
// making substr throw. A name that is just ".RAW" is no recording, and neither is "S001.raw",
// since case counts.
bool is_raw(const std::string& path) {
    return path.size() > 4 && path.substr(path.size() - 4) == ".RAW";
}

// Blank lines are kept but the final newline adds no empty entry: "a\n\nb\n" gives "a", "" and
// "b". A comparison through this therefore does not notice a missing last newline.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// The GUI path: the client's listing, every recording ticked, the batch run in process.
TEST(TamrelAvgReport, DemoSuiteGivesTheBatchRunsLines) {
    testsupport::TempFolder folder;
    const auto demo = run_program(TAMREL_DEMO, {folder / "suite"});
    ASSERT_EQ(demo.status, 0) << demo.errors;
    int averaged_clients = 0;
    for (const std::string id : {"C1001", "C1002", "C1003"}) {
        picker::Listing listing = picker::RawSumFilelist(folder / ("suite/Clients/" + id));
        std::vector<std::string> args = {"report"};
        // The item is taken by reference so that the tick lands in the listing ticked_paths reads
        // below. The same pass fills the command line, which gives both sides the same recordings.
        for (picker::SelectionItem& item : listing)
            if (item.group == 0 && is_raw(item.path)) {
                item.selected = 1;
                args.push_back(item.path);
            }
        // The first argument is the word "report", so more than two means at least two recordings
        // for each client.
        ASSERT_GT(args.size(), 2u) << id;
        const auto lines =
            averaging::report_lines(averaging::do_lst(picker::ticked_paths(listing), 0));
        const auto run = run_program(TAMREL_AVG, args);
        EXPECT_EQ(split_lines(run.output), lines) << id;
        // A file that gave a failure line instead of period lines fails the run.
        const bool failed = run.output.find("****") != std::string::npos;
        EXPECT_EQ(run.status, failed ? 1 : 0) << id << run.errors;
        // A client counts as averaged only when it has a line for period 1 and no failure line at
        // all.
        const bool ordinary = !failed && run.output.find("   1 T= ") != std::string::npos;
        averaged_clients += ordinary;
    }
    // Without this, a suite in which every client fails would still pass, because both sides would
    // agree on the failure lines.
    EXPECT_GE(averaged_clients, 1);
}

TEST(TamrelAvgReport, DemoSuiteDependsOnlyOnTheSeed) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "a"}).status, 0);
    // Suite b names seed 1 and suite a names none, so their equality below also pins 1 as the
    // default seed.
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "b", "--seed", "1"}).status, 0);
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "c", "--seed", "2"}).status, 0);
    const std::string file = "Clients/C1002/TBR/S002.RAW";
    const auto a = testsupport::read_file(folder / ("a/" + file));
    // Checked before the comparison, as two files that could not be read would otherwise compare
    // equal.
    ASSERT_TRUE(a);
    EXPECT_EQ(a, testsupport::read_file(folder / ("b/" + file)));
    EXPECT_NE(a, testsupport::read_file(folder / ("c/" + file)));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/Export"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/Print"));
}

TEST(DemoSuite, HoldsArchivedClientsAndLayoutStagesFiles) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "suite"}).status, 0);
    const auto archived = clients::archive_client_lines(nullptr, folder / "suite/Archives", "All");
    ASSERT_EQ(archived.size(), 2u);
    EXPECT_EQ(archived[0].substr(0, 5), "C0901");
    EXPECT_TRUE(std::filesystem::exists(folder / "suite/Preferences/SMR/stages.6i"));
    EXPECT_TRUE(std::filesystem::exists(folder / "suite/Preferences/AT/stages.10c"));
}

// The paths file names the folders as the Windows install does, which whatever root the suite
// is used from stands for: a copy uses its own folders, never the original's.
TEST(DemoSuite, ACopyUsesItsOwnFolders) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "a"}).status, 0);
    std::filesystem::copy(folder / "a", folder / "b", std::filesystem::copy_options::recursive);
    // Set before get_env runs, because the settings are read in this process and not in a child.
    testsupport::ScopedEnv root("TAMREL_ROOT", folder / "b");
    const auto settings = suite::get_env();
    ASSERT_TRUE(settings);
    // Folder a still exists with the same subfolders, so only the full path under b shows that the
    // copy is the one in use.
    for (const auto& [written, name] : {std::pair{settings->DATAPATH, "Clients"},
                                        {settings->EXPORTPATH, "Export"},
                                        {settings->PRINTPATH, "Print"}})
        EXPECT_EQ(platform::find_path(written), folder.path() / "b" / name) << written;
}

TEST(TamrelAvgReport, ForcedThresholdCsvAndFailures) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "suite"}).status, 0);
    const std::string raw = folder / "suite/Clients/C1001/TBR/S001.RAW";
    const std::string nosum = folder / "suite/Clients/C1003/TBR/S002.RAW";

    const auto forced = run_program(TAMREL_AVG, {"report", "-t", "45", raw});
    EXPECT_EQ(forced.status, 0);
    // at(3) is the fourth line, and it throws on a shorter output instead of reading past the end.
    EXPECT_EQ(split_lines(forced.output).at(3), "       Threshold forced to 45 p-p microvolts");

    // One good file and one without its SUM file: the good one still gets its rows, the other adds
    // none and is told on standard error, and the status is 1.
    const auto csv = run_program(TAMREL_AVG, {"report", "--csv", raw, nosum});
    EXPECT_EQ(csv.status, 1);
    const auto rows = split_lines(csv.output);
    const auto report = averaging::do_data(raw, 0);
    ASSERT_EQ(rows.size(), 1 + report.periods.size());
    EXPECT_EQ(rows[0], "file,date,threshold_source,threshold,period,T,B,TBR,Raw,sd,TotalT,"
                       "TotalB,TotalTBR,tcnt,bcnt,samp,admitted,artifacts");
    const auto& p = report.periods[0];
    const std::string start = raw + "," + report.datestring + ",session,60.000000,1," +
                              std::to_string(p.T) + "," + std::to_string(p.B) + ",";
    EXPECT_EQ(rows[1].substr(0, start.size()), start);
    // These are the last three columns; those between B and samp are not compared.
    EXPECT_NE(rows[1].find(std::string(",") + std::to_string(p.samp) + "," +
                           std::to_string(p.admitted) + "," + std::to_string(p.artifacts)),
              std::string::npos);
    EXPECT_NE(csv.errors.find("****no SUM file"), std::string::npos);

    const auto failed = run_program(TAMREL_AVG, {"report", folder / "missing.RAW"});
    EXPECT_EQ(failed.status, 1);
    // In text mode the failure belongs to the report itself, on standard output under the file's
    // path, unlike the CSV case above.
    EXPECT_EQ(failed.output,
              averaging::REPORT_HEAD + "\n\n" + (folder / "missing.RAW") + "\n****cannot open\n\n");

    // No file at all, a negative threshold and one that is no number are each bad usage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"report"},
                                                 {"report", "-t", "-5", raw},
                                                 {"report", "-t", "x", raw}})
        EXPECT_EQ(run_program(TAMREL_AVG, args).status, 2) << args.back();
}

// Every raw file of the demo suite, and one missing, on one thread and on several: the same
// bytes on both outputs, in the order given. A count of 0 is bad usage.
TEST(TamrelAvgReport, JobsGiveTheSameOutputAsOneThread) {
    testsupport::TempFolder folder;
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "suite"}).status, 0);
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(folder.path() / "suite/Clients"))
        if (is_raw(entry.path().string()))
            files.push_back(entry.path().string());
    // The directory iterator promises no order, so sorting makes the list the same on every run.
    std::sort(files.begin(), files.end());
    // Put second, so that the failure has to keep its place between recordings and cannot pass by
    // merely coming last.
    files.insert(files.begin() + 1, folder / "missing.RAW");
    ASSERT_GE(files.size(), 5u);
    for (const std::string mode : {"text", "--csv"}) {
        const auto run = [&](const std::string& jobs) {
            std::vector<std::string> args = {"report", "-j", jobs};
            // "text" only labels the default mode in failure messages and is never passed to the
            // program.
            if (mode == "--csv")
                args.push_back(mode);
            args.insert(args.end(), files.begin(), files.end());
            return run_program(TAMREL_AVG, args);
        };
        const auto one = run("1");
        for (const std::string jobs : {"2", "7"}) {
            const auto many = run(jobs);
            EXPECT_EQ(many.status, one.status) << mode << " -j " << jobs;
            EXPECT_EQ(many.output, one.output) << mode << " -j " << jobs;
            EXPECT_EQ(many.errors, one.errors) << mode << " -j " << jobs;
        }
    }
    EXPECT_EQ(run_program(TAMREL_AVG, {"report", "-j", "0", files[0]}).status, 2);
}

// Threads the system will not start (here a limit of processes for the user the program runs
// as) mean fewer workers, said once, and the same report: never an abort. Only an administrator
// may run the program as another user, whose processes the limit then counts.
TEST(TamrelAvgReport, ThreadsTheSystemRefusesMeanFewerWorkers) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs an administrator to run the program as another user";
    testsupport::TempFolder folder;
    ASSERT_EQ(run_program(TAMREL_DEMO, {folder / "suite"}).status, 0);
    // The child gives up its administrator rights and must still be able to enter this folder.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::vector<std::string> args = {"report", "-j", "400"};
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(folder.path() / "suite/Clients"))
        if (is_raw(entry.path().string()))
            args.push_back(entry.path().string());
    // The first three arguments are "report", "-j" and "400", which must stay in front; only the
    // paths are sorted.
    std::sort(args.begin() + 3, args.end());
    const std::size_t files = args.size() - 3;
    ASSERT_GE(files, 5u);
    const auto one = run_program(TAMREL_AVG, args, 60);
    ASSERT_NE(one.status, -1) << one.errors;
    // The limit counts threads as well as processes. At 1 the program itself uses it up and no
    // worker can start; at 3 there is room for two at most.
    for (const rlim_t processes : {1, 3}) {
        // This runs in the child before the program starts, so the limit and the change of user
        // never touch the test process.
        const auto limited = run_program(TAMREL_AVG, args, 60, [processes] {
            // The leak check of a sanitizer build starts a task at the end, which the limit
            // would refuse as well.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            const rlimit limit{processes, processes};
            // setuid comes last because it gives up the right to make the other changes. Any
            // failure ends the child with 126, which the assertion below tells apart from the
            // program's own statuses.
            if (setrlimit(RLIMIT_NPROC, &limit) != 0 || setgroups(0, nullptr) != 0 ||
                setgid(65534) != 0 || setuid(65534) != 0)
                _exit(126);
        });
        ASSERT_NE(limited.status, 126) << "cannot run as another user";
        EXPECT_EQ(limited.status, one.status) << processes << " ended by a signal when -1";
        EXPECT_EQ(limited.output, one.output) << processes;
        // One line, before the files' own diagnostics, which are those of one thread.
        const std::string tail = " of the " + std::to_string(files) +
                                 " threads asked for (Resource temporarily unavailable)";
        // The first line is the notice about threads; everything after its newline must equal the
        // diagnostics of the unlimited run.
        const auto end = limited.errors.find('\n');
        ASSERT_NE(end, std::string::npos) << limited.errors;
        const std::string first = limited.errors.substr(0, end);
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(first.rfind("averaging with ", 0), 0u) << first;
        EXPECT_NE(first.find(tail), std::string::npos) << first;
        // Only here is the number of workers certain. With 12 files the line would begin
        // "averaging with 0 of the 12 threads asked for": the 400 requested are first cut to one
        // per file.
        if (processes == 1) {
            EXPECT_EQ(first, "averaging with 0" + tail + ": one file after another");
        }
        EXPECT_EQ(limited.errors.substr(end + 1), one.errors) << processes;
    }
}
