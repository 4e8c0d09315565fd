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
// (and negative ones) refused, and the reason said.
TEST(ThresholdOption, PromptRuleWithNoNumberRefused) {
    using Outcome = app::ThresholdOutcome;
    struct Case {
        std::string text;
        Outcome outcome;
        int value;
    };
    const Case cases[] = {
        {"0", Outcome::taken, 0},
        {"12.9", Outcome::taken, 12},
        {"1e2", Outcome::taken, 100},
        {" 45 ", Outcome::taken, 45},
        {"+4", Outcome::taken, 4},
        {"-0", Outcome::taken, 0},
        {"2147483647.9", Outcome::taken, 2147483647},
        {"", Outcome::not_a_number, 0},
        {"x", Outcome::not_a_number, 0},
        {"12abc", Outcome::not_a_number, 0},
        {"-5", Outcome::not_a_number, 0},
        {"-0.5", Outcome::not_a_number, 0},
        {"inf", Outcome::not_a_number, 0},
        {"nan", Outcome::not_a_number, 0},
        {"1e400", Outcome::not_a_number, 0},
        {"2147483648", Outcome::too_large, 0},
        {"1e10", Outcome::too_large, 0},
    };
    for (const auto& c : cases) {
        const app::ThresholdOption option = app::threshold_option(c.text);
        EXPECT_EQ(option.outcome, c.outcome) << c.text;
        EXPECT_EQ(option.value, c.value) << c.text;
        EXPECT_EQ(option.reason.empty(), c.outcome == Outcome::taken) << c.text;
    }
    EXPECT_EQ(app::threshold_option("x").reason,
              "not a threshold: x (a number of microvolts, 0 or more)");
    EXPECT_EQ(app::threshold_option("3e9").reason,
              "too large a threshold: 3e9 (at most 2147483647 microvolts; 0 uses each session's "
              "own)");
}

} // namespace
