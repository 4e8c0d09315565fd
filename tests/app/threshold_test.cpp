#include "app/threshold.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ForcedThreshold, AnswersAndTheirNumbers) {
    struct Case {
        std::optional<std::string> answer;
        int forced;
    };
    const Case cases[] = {
        {std::nullopt, 0}, // Cancel or closed prompt
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"12.9", 12},
        {"-3.5", -3},
        {"1e2", 100},
        {"  7.99  ", 7},
        {"\t-5\n", -5},
        {"+4", 4},
        {".5", 0},
        {"3.", 3},
        {"-0.9", 0},
        {"2.5E-1", 0},
        {"abc", 0},
        {"12abc", 0},
        {"1 2", 0},
        {"+-3", 0},
        {"++3", 0},
        {"0x10", 0},
        {"inf", 0},
        {"-Infinity", 0},
        {"nan", 0},
        {"1e400", 0},
        {"2147483647.9", 2147483647},
        {"-2147483648.5", -2147483648},
        {"2147483648", 0}, // whole part outside int
        {"-1e10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::forced_threshold(c.answer), c.forced) << c.answer.value_or("<none>");
}

// The command line's -t: the prompt's rule, with the answers it counts as 0 for want of a number
// (and negative ones) refused.
TEST(ThresholdOption, PromptRuleWithNoNumberRefused) {
    struct Case {
        std::string text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"12.9", 12},
        {"1e2", 100},
        {" 45 ", 45},
        {"+4", 4},
        {"-0", 0},
        {"2147483647.9", 2147483647},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"12abc", std::nullopt},
        {"-5", std::nullopt},
        {"-0.5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"2147483648", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::threshold_option(c.text), c.value) << c.text;
}

} // namespace
