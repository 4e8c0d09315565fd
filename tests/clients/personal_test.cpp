#include "clients/personal.hpp"

#include "clients/clientlist.hpp"

#include <gtest/gtest.h>

using namespace clients;

namespace {

TEST(Birthday, MonthNameAndDay) {
    struct Case {
        std::optional<std::string> date;
        std::string shown;
    };
    const Case cases[] = {
        {"2/3/1990", "Feb 3"},
        {"0/15/2001", "Unk 15"},
        {"12/31/1999", "Dec 31"},
        {"02/03", "Feb 3"}, // two parts are enough
        {std::nullopt, ""},
        {"", ""},
        {"2", ""},
        {"x/3/1990", ""},
        {"2/x/1990", ""},
        {"2//1990", ""},
        {"13/3/1990", ""},
        {"-1/3/1990", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(birthday(c.date), c.shown) << c.date.value_or("(none)");
}

TEST(Codename, FormOfANewClientId) {
    for (const auto& ok : std::vector<std::string>{"a", "abc", "Client_7-b", std::string(31, 'x')})
        EXPECT_TRUE(is_clientid_form(ok)) << ok;
    for (const auto& bad :
         std::vector<std::string>{"", "1abc", "_abc", "-abc", "ab c", "abc ", "a.b", "a/b", "a\\b",
                                  "\xe9t\xe9", std::string(32, 'x')})
        EXPECT_FALSE(is_clientid_form(bad)) << bad;
}

TEST(Codename, ExistingIdsComeFromTheListLines) {
    const std::string longid(40, 'x');
    EXPECT_EQ(existing_ids({_makecname("Bob", "Bob Bee"), _makecname(longid, "N")}),
              (std::vector<std::string>{"bob", std::string(32, 'x')}));
}

TEST(Codename, ScrollsToTheFirstIdNotBeforeTheTextAndRefusesAnExistingOne) {
    const std::vector<std::string> ids = {"aa1", "ab", "abd", "b_x", "carol"};
    struct Case {
        std::string text;
        bool valid;
        std::optional<std::size_t> scroll_to;
    };
    const Case cases[] = {
        {"a", true, 0},     {"ab", false, 1}, {"AB", false, 1},    {"abc", true, 2},
        {"ABD", false, 2},  {"abe", true, 3}, {"b", true, 3},      {"b_", true, 3},
        {"ca", true, 4},    {"zed", true, 4}, {"Carol", false, 4}, {"1ab", false, {}},
        {"ab ", false, {}}, {"", false, {}},
    };
    for (const auto& c : cases) {
        const auto check = check_codename(c.text, ids);
        EXPECT_EQ(check.valid, c.valid) << c.text;
        EXPECT_EQ(check.scroll_to, c.scroll_to) << c.text;
    }
    EXPECT_TRUE(check_codename("abc", {}).valid);
}

TEST(DateOfBirth, RealCalendarDatesAsMonthDayYear) {
    for (const std::string ok :
         {"12/31/1999", "2/3/1990", "02/29/2000", "2/29/00", "1/1/69", "1/1/0001", "12/31/68"})
        EXPECT_TRUE(is_dateofbirth(ok)) << ok;
    for (const std::string bad :
         {"2/30/2001",  "2/29/1900", "2/29/01",     "13/1/2000", "0/1/2000",
          "1/0/2000",   "1/32/2000", "31/12/1999",  "12/31",     "12/31/1999/1",
          "12-31-1999", "12/31/199", "12/31/19999", "12/31/1",   "1/1/0000",
          "123/1/2000", "1/1/ 2000", "+1/1/2000",   "",          "//"})
        EXPECT_FALSE(is_dateofbirth(bad)) << bad;
}

} // namespace
