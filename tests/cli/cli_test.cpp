#include "platform/version.hpp"
#include "run_program.hpp"

#include <gtest/gtest.h>

using testsupport::run_program;

TEST(TamrelAvg, TellsItsVersion) {
    const auto result = run_program(TAMREL_AVG, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "tamrel-avg " TAMREL_VERSION "\n");
}

TEST(TamrelAvg, HelpOnRequestAndWithoutArguments) {
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{}}) {
        const auto result = run_program(TAMREL_AVG, args);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("Usage: tamrel-avg"), std::string::npos) << result.output;
    }
}

TEST(TamrelAvg, BadUsageEndsWithStatusTwoAndAMessageOnStandardError) {
    const auto result = run_program(TAMREL_AVG, {"--no-such-option"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find("--no-such-option"), std::string::npos) << result.errors;
}
