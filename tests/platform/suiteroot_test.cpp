#include "platform/suiteroot.hpp"

#include "tempfolder.hpp"

#include <gtest/gtest.h>

using platform::from_install_folder;
using platform::suite_root;
using testsupport::ScopedEnv;

#ifdef _WIN32

TEST(SuiteRoot, IsTheInstallFolderWhateverTheVariableSays) {
    ScopedEnv root("TAMREL_ROOT", "/srv/suite");
    EXPECT_EQ(suite_root(), "c:/Tamrel");
    for (const char* path : {"C:\\Tamrel\\ClientData", "c:/TAMREL/Export/x", "D:\\Tamrel\\x"})
        EXPECT_EQ(from_install_folder(path), path);
}

#else

TEST(SuiteRoot, TakesTheRootVariableElseTamrelInHome) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv root("TAMREL_ROOT", "/srv/suite");
        EXPECT_EQ(suite_root(), "/srv/suite");
    }
    {
        ScopedEnv root("TAMREL_ROOT", "");
        EXPECT_EQ(suite_root(), "/home/someone/Tamrel");
    }
    {
        ScopedEnv root("TAMREL_ROOT", std::nullopt);
        EXPECT_EQ(suite_root(), "/home/someone/Tamrel");
    }
}

TEST(SuiteRoot, WindowsInstallPathsMoveUnderTheRoot) {
    ScopedEnv root("TAMREL_ROOT", "/srv/suite");
    struct Case {
        const char* written;
        const char* mapped;
    };
    const Case cases[] = {
        {"C:\\Tamrel\\ClientData", "/srv/suite\\ClientData"},
        {"c:/TAMREL/Export/x", "/srv/suite/Export/x"},
        {"C:\\tamrel", "/srv/suite"},
        {"C:\\TamrelOld\\x", "C:\\TamrelOld\\x"},
        {"D:\\Tamrel\\x", "D:\\Tamrel\\x"},
        {"C:Tamrel", "C:Tamrel"},
        {"/data/clients", "/data/clients"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(from_install_folder(c.written), c.mapped) << c.written;
}

#endif
