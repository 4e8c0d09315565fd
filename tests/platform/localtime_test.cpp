#include "platform/localtime.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <clocale>

TEST(LocalTime, CtimeFormInEnglishWhateverTheLocale) {
    testsupport::ScopedEnv zone("TZ", "UTC");
    tzset();
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(platform::ctime_text(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(platform::ctime_text(1797309461), "Tue Dec 15 04:37:41 2026");
    EXPECT_EQ(platform::ctime_now().size(), 24u);
}

TEST(LocalTime, FollowsTheLocalZone) {
    testsupport::ScopedEnv zone("TZ", "EST5");
    tzset();
    EXPECT_EQ(platform::ctime_text(0), "Wed Dec 31 19:00:00 1969");
}
