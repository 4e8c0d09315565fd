/*
 * Runs the list command on a client folder and an archive built by the tests, and compares the
 * parsed JSON, so its spacing does not matter here. The same small recording serves as a file and
 * as an archive entry. Inputs that do not exist must give an empty standard output and an error
 * naming the path.
 */
#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/zipwriter.hpp"
#include "tempfolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::run_program;

namespace {

// The 512 samples are what the folder listing below shows as a length of 0:02.
std::string recording() {
    synth::RawContent content;
    synth::RawChannel channel;
    channel.blocks = {std::vector<std::int16_t>(512, 1)};
    content.channels = {channel};
    return synth::build_raw(content).bytes;
}

TEST(TamrelAvgList, PrintsTheFolderListingAsJson) {
    testsupport::TempFolder root;
    const std::string client = root / "CL1";
    // The folder name holds the single Latin-1 byte F6. JSON text must be UTF-8, so label and path
    // are expected with C3 B6 instead.
    std::filesystem::create_directories(client + "/Pr\xf6t");
    testsupport::write_file(client + "/Pr\xf6t/A.RAW", recording());

    const auto run = run_program(TAMREL_AVG, {"list", client});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto expected = nlohmann::json::array({
        {{"group", 1},
         {"label", "Pr\xc3\xb6t        "},
         {"path", client + "/Pr\xc3\xb6t"},
         {"offset", 0}},
        {{"group", 0},
         {"label", "2014-06-15 12:00 { 0:02}  Raw data        (A.RAW)"},
         {"path", client + "/Pr\xc3\xb6t/A.RAW"},
         {"offset", 1}},
    });
    EXPECT_EQ(nlohmann::json::parse(run.output), expected);
}

TEST(TamrelAvgList, PrintsTheArchiveListingAsJson) {
    testsupport::TempFolder root;
    synth::write_zip(root / "CL1.zip", {{"CL1/client.", "x"}, {"CL1/P/A.RAW", recording()}});
    const auto run = run_program(TAMREL_AVG, {"list", "--archive", root / "CL1.zip"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto listing = nlohmann::json::parse(run.output);
    // The two entries are the folder P and its recording; the client record is not listed.
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[1]["label"], "2014-06-15 12:00   Raw data         (A.RAW)");
    EXPECT_EQ(listing[1]["path"], "P/A.RAW");
}

TEST(TamrelAvgList, MissingInputEndsWithStatusOneNamingIt) {
    testsupport::TempFolder root;
    for (const auto& args : {std::vector<std::string>{"list", root / "nobody"},
                             std::vector<std::string>{"list", "--archive", root / "none.zip"}}) {
        const auto run = run_program(TAMREL_AVG, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(args.back()), std::string::npos) << run.errors;
    }
}

} // namespace
