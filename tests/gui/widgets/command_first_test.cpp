/*
 * The first Command made in a process gets number 100, so no other test that makes one may run
 * before this in the same program.
 */
#include "gui/widgets/command.hpp"

#include <gtest/gtest.h>

TEST(CommandNumbering, TheFirstCallbackOfARunIsNumberedOneHundred) {
    const gui::Command first("clicker", [](const QVariantList&, const QVariantMap&) {});
    EXPECT_EQ(first.name(), "clicker_100");
}
