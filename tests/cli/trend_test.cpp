// tamrel-avg trend: the course's progress figures of the demo client's ten sessions.
#include "run_program.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <sstream>

using testsupport::run_program;

namespace {

// Has the demo program fill a temporary folder and collects the paths of ten sessions, shuffled,
// for the trend command. GoogleTest creates a new fixture object for each test, so the demo runs
// again every time and the tests share no files. A failed assertion in SetUp keeps the test body
// from running on an incomplete folder.
class TamrelAvgTrend : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(run_program(TAMREL_DEMO, {suite.path().string()}).status, 0);
        // Given out of order: the figures are in date order all the same.
        for (const int n : {10, 3, 1, 2, 4, 5, 6, 7, 8, 9}) {
            // The longest path, such as Clients/C1001/TBR/S010.RAW, takes 26 characters and the
            // closing null, so 32 bytes are enough.
            char name[32];
            std::snprintf(name, sizeof name, "Clients/C1001/TBR/S%03d.RAW", n);
            files.push_back(suite / name);
        }
    }

    // Takes the leading words by value and appends the ten paths to that copy, so files stays
    // unchanged and one test can build several command lines.
    std::vector<std::string> args(std::vector<std::string> head) const {
        head.insert(head.end(), files.begin(), files.end());
        return head;
    }

    testsupport::TempFolder suite;
    std::vector<std::string> files;
};

TEST_F(TamrelAvgTrend, JsonGivesTheSlopeOfTheSessionMeansWithItsInterval) {
    const auto run = run_program(TAMREL_AVG, args({"trend"}));
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto json = nlohmann::json::parse(run.output);
    const auto& sessions = json["sessions"];
    ASSERT_EQ(sessions.size(), 10u);
    EXPECT_EQ(json["threshold"], "session");
    EXPECT_EQ(json["left_out"].size(), 0u);

    // The slope and its standard error from the printed means, by the textbook formulas.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    // Session numbers 1 to 10 serve as x, so the fit is per session and not per day. Dates must
    // rise strictly: two equal ones would fail.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        EXPECT_EQ(sessions[i]["session"], static_cast<int>(i) + 1);
        if (i > 0) {
            EXPECT_LT(sessions[i - 1]["date"].get<std::string>(),
                      sessions[i]["date"].get<std::string>());
        }
        const double x = static_cast<double>(i) + 1, y = sessions[i]["TBR"];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = 10;
    // With x from 1 to 10, sx is 55 and sxx is 385, so the divisor is 10 * 385 - 55 * 55 = 825.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    double residuals = 0;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const double e = sessions[i]["TBR"].get<double>() - intercept - slope * (i + 1.0);
        residuals += e * e;
    }
    // Two fitted values, slope and intercept, leave 10 - 2 = 8 degrees of freedom. The spread of x
    // about its mean is 385 - 302.5 = 82.5.
    const double se = std::sqrt(residuals / (n - 2) / (sxx - sx * sx / n));
    const auto& trend = json["trend"];
    EXPECT_NEAR(trend["slope"].get<double>(), slope, 1e-9);
    EXPECT_NEAR(trend["standard_error"].get<double>(), se, 1e-9);
    EXPECT_EQ(trend["degrees_of_freedom"], 8);
    // 2.306004 is the two-sided 95% point of Student's t for 8 degrees of freedom. It is rounded
    // to six decimals, hence a wider tolerance than for the slope.
    EXPECT_NEAR(trend["ci95_low"].get<double>(), slope - 2.306004 * se, 1e-6);
    EXPECT_NEAR(trend["ci95_high"].get<double>(), slope + 2.306004 * se, 1e-6);
    // The demo's course falls clearly.
    EXPECT_EQ(trend["direction"], "falling");
    const std::string sentence = json["sentence"];
    const std::string start = "Over 10 sessions from " + sessions[0]["date"].get<std::string>() +
                              " to " + sessions[9]["date"].get<std::string>() +
                              " the theta/beta ratio fell by ";
    EXPECT_EQ(sentence.substr(0, start.size()), start);
}

TEST_F(TamrelAvgTrend, CsvHasOneRowPerSessionWithTheJsonsFigures) {
    // The JSON run on the same files supplies the expected figures, so the two formats are held to
    // each other.
    const auto json = nlohmann::json::parse(run_program(TAMREL_AVG, args({"trend"})).output);
    const auto run = run_program(TAMREL_AVG, args({"trend", "--csv"}));
    ASSERT_EQ(run.status, 0) << run.errors;
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "session,file,date,time,periods,T,B,TBR,artifact_share");
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& s = json["sessions"][i];
        char figures[128];
        // Six decimals and the leading comma copy the row's own layout, so the last five columns
        // can be compared as text.
        std::snprintf(figures, sizeof figures, ",%d,%.6f,%.6f,%.6f,%.6f", s["periods"].get<int>(),
                      s["T"].get<double>(), s["B"].get<double>(), s["TBR"].get<double>(),
                      s["artifact_share"].get<double>());
        const std::string start = std::to_string(i + 1) + "," + s["file"].get<std::string>() + "," +
                                  s["date"].get<std::string>() + ",";
        EXPECT_EQ(rows[i].substr(0, start.size()), start);
        // Measured from the end of the row, which leaves out the time column between the date and
        // these figures.
        EXPECT_EQ(rows[i].substr(rows[i].size() - std::strlen(figures)), figures);
    }
}

} // namespace
