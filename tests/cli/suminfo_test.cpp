/*
 * Runs the sum-info command as a separate process on summary files built in a temporary folder,
 * and compares its exit status, error text and printed JSON with fixed expectations. The first
 * test writes the same session plan in eight format versions, so a field that depends on the
 * version shows up as a condition in the expected values. The second covers a file that holds only
 * a header, a path that does not exist and a call without a path.
 */
#include "run_program.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testsupport::run_program;

TEST(TamrelAvgSumInfo, ShowsSummariesOfEveryVersion) {
    testsupport::TempFolder folder;
    for (const int version : {104, 106, 108, 110, 112, 114, 116, 118}) {
        synth::sum::SessionSpec plan;
        plan.header.version = static_cast<std::uint16_t>(version);
        // Byte C9 is É in Latin-1 but is not valid UTF-8 on its own. JSON text has to be UTF-8, so
        // the program must print the letter as the two bytes C3 89.
        plan.header.fmtstring = "CCIR\xC9";
        plan.seconds = 120;
        plan.periods = {{10, 30}};
        const std::string path = folder / ("S" + std::to_string(version) + ".SUM");
        testsupport::write_file(path, synth::sum::session(plan));

        const auto run = run_program(TAMREL_AVG, {"sum-info", path});
        ASSERT_EQ(run.status, 0) << run.errors;
        const json info = json::parse(run.output);
        std::vector<std::string> keys;
        for (const auto& item : info.items())
            keys.push_back(item.key());
        // ordered_json keeps the keys in the order they were printed, so this fixes their order as
        // well as their names.
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"version", "datestring", "timestring", "simpledate",
                                            "formatstring", "number_seconds", "number_periods",
                                            "number_streams", "per", "events", "sumdate"}));
        EXPECT_EQ(info["version"], version);
        EXPECT_EQ(info["datestring"], "2014-06-15");
        EXPECT_EQ(info["timestring"], "12:00");
        EXPECT_EQ(info["simpledate"], "15 Jun 14");
        EXPECT_EQ(info["formatstring"], "CCIR\xC3\x89");
        EXPECT_EQ(info["number_seconds"], 120);
        EXPECT_EQ(info["number_periods"], 1);
        EXPECT_EQ(info["number_streams"], 5);
        // The end second is inclusive: 10 + 30 - 1 = 39. The reward is 55 from version 110 on and
        // 0 for 104, 106 and 108.
        EXPECT_EQ(info["per"], json::parse(R"([{"period_number": 1, "start": 10, "end": 39,
            "delta_time": 30, "overall_reward": )" +
                                           std::to_string(version >= 110 ? 55 : 0) + "}]"));
        EXPECT_EQ(info["events"][0],
                  json::parse(R"({"start": 0, "type": 9, "typename": "MARK   "})"));
        EXPECT_EQ(info["events"].back()["typename"], "END");
        EXPECT_EQ(info["sumdate"], "2014-06-15 12:00 { 2:02}");
    }
}

TEST(TamrelAvgSumInfo, ReportsAFileThatDoesNotLoad) {
    testsupport::TempFolder folder;
    const std::string path = folder / "short.SUM";
    synth::sum::Header header;
    testsupport::write_file(path, synth::sum::header_bytes(header));

    auto run = run_program(TAMREL_AVG, {"sum-info", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(path), std::string::npos);
    // A failed load still prints JSON. The header was readable, so the date is given, with a
    // length of 0:00.
    EXPECT_EQ(json::parse(run.output),
              json({{"error", "data length = 0"}, {"sumdate", "2014-06-15 12:00 { 0:00}"}}));

    run = run_program(TAMREL_AVG, {"sum-info", folder / "none.SUM"});
    EXPECT_EQ(run.status, 1);
    // Without a file there is no header to take a date from, so sumdate is null rather than
    // absent.
    EXPECT_EQ(
        json::parse(run.output),
        json({{"error", "*****unable to open " + (folder / "none.SUM")}, {"sumdate", nullptr}}));

    // A missing argument gives status 2, apart from the 1 of a file that fails.
    EXPECT_EQ(run_program(TAMREL_AVG, {"sum-info"}).status, 2);
}
