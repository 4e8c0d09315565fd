// Linked into each Windows test program that takes CTest's suite_root lock: it may make the fixed
// suite root c:/Tamrel, and a program that still leaves it there when it ends fails itself,
// rather than the next program that makes it.
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SuiteRootLeftBehind : public ::testing::Environment {
  public:
    void TearDown() override {
        std::error_code ec;
        if (std::filesystem::exists("c:/Tamrel", ec))
            ADD_FAILURE() << "c:/Tamrel is still there at the end of this program";
    }
};

[[maybe_unused]] const bool registered = [] {
    testsupport::suite_root_locked = true;
    ::testing::AddGlobalTestEnvironment(new SuiteRootLeftBehind);
    return true;
}();

} // namespace
