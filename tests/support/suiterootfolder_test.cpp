// The fixed suite root of the Windows tests, c:/Tamrel: a test that cannot remove it fails, so
// that the folder left behind is blamed on its own program rather than on the next one that
// makes it.
#include "tempfolder.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testsupport::SuiteRootFolder;

TEST(SuiteRootFolder, OneThatCannotBeRemovedFailsTheTestThatMadeIt) {
    // A file held open cannot be deleted on Windows, and neither then can its folder.
    std::ifstream held;
    EXPECT_NONFATAL_FAILURE(
        {
            SuiteRootFolder root;
            testsupport::write_file(root.path() / "held.txt", "x");
            held.open(root.path() / "held.txt");
            EXPECT_TRUE(held.is_open());
        },
        "c:/Tamrel is left behind");
    held.close();
    std::filesystem::remove_all("c:/Tamrel");
}
