// A FIFO, device, socket or folder where a command expects a file must fail the way a missing file
// does, and never block it.
#include "run_program.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::run_program;

namespace {

// A program that blocks is ended after this long and fails its case.
constexpr unsigned PATIENCE = 60;

enum class Kind { fifo, device, socket, folder };

void make_special(const fs::path& path, Kind kind) {
    switch (kind) {
    case Kind::fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Kind::device: // a node of the device whose reads never end; only an administrator
                       // may make one, and it is the test's own, so nothing of the system's
                       // can come to harm
        ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
        break;
    case Kind::socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
        break;
    }
    case Kind::folder:
        fs::create_directory(path);
        break;
    }
}

const char* name_of(Kind kind) {
    const char* names[] = {"FIFO", "device", "socket", "folder"};
    return names[static_cast<int>(kind)];
}

// The messages without the system's reason at their ends, which names what is in the way.
std::string without_reasons(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        out += line.substr(0, line.rfind(": ")) + "\n";
    }
    return out;
}

struct Case {
    std::string special;           // the file made special, relative to the suite
    std::vector<std::string> args; // "@" stands for the suite folder
    bool exact = true; // status and standard error too as with the file missing, not only output
};

class SpecialFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(run_program(TAMREL_DEMO, {suite.path().string()}).status, 0);
        ASSERT_EQ(run_program(TAMREL_AVG, {"clients", suite / "Clients"}).status, 0);
    }

    std::vector<std::string> expand(const std::vector<std::string>& args) const {
        std::vector<std::string> out;
        for (const std::string& arg : args)
            out.push_back(arg[0] == '@' ? suite / arg.substr(1) : arg);
        return out;
    }

    testsupport::TempFolder suite;
};

TEST_F(SpecialFiles, FailAsAMissingFileDoes) {
    const Case cases[] = {
        {"Clients/C1001/TBR/S001.RAW", {"raw-info", "@Clients/C1001/TBR/S001.RAW"}},
        {"Clients/C1001/TBR/S001.RAW", {"report", "@Clients/C1001/TBR/S001.RAW"}},
        {"Clients/C1001/TBR/S001.SUM", {"report", "@Clients/C1001/TBR/S001.RAW"}},
        {"Clients/C1001/TBR/S001.SUM", {"sum-info", "@Clients/C1001/TBR/S001.SUM"}},
        {"Clients/C1001/TBR/S001.SUM", {"stats", "@Clients/C1001/TBR/S001.SUM"}},
        {"Clients/C1001/TBR/S001.RAW", {"list", "@Clients/C1001"}},
        {"Clients/C1001/TBR/S001.RAW",
         {"trim", "@Clients/C1001/TBR/S001.RAW", "@pool.RAW", "--first", "0", "--last", "9"}},
        {"Clients/C1001/TBR/S002.SUM", {"list", "@Clients/C1001"}},
        {"Archives/C0901.zip", {"list", "--archive", "@Archives/C0901.zip"}},
        {"Clients/C1002/CLIENT", {"clients", "@Clients"}, false},
        {"Clients/Clients.index", {"clients", "@Clients"}, false},
    };
    for (const Case& c : cases) {
        for (const Kind kind : {Kind::fifo, Kind::device, Kind::socket, Kind::folder}) {
            if (kind == Kind::device && geteuid() != 0)
                continue;
            const fs::path special = suite.path() / c.special;
            const auto saved = special.string() + ".saved";
            fs::rename(special, saved);
            make_special(special, kind);
            const auto args = expand(c.args);
            const auto run = run_program(TAMREL_AVG, args, PATIENCE);
            fs::remove(special);
            const auto missing = run_program(TAMREL_AVG, args, PATIENCE);
            fs::rename(saved, special);
            const std::string what = std::string(name_of(kind)) + " " + c.special + " " + c.args[0];
            if (run.status == -1) {
                ADD_FAILURE() << what << ": blocked or crashed";
                continue;
            }
            EXPECT_EQ(run.output, missing.output) << what;
            if (!c.exact)
                continue;
            EXPECT_EQ(run.status, missing.status) << what;
            EXPECT_EQ(without_reasons(run.errors), without_reasons(missing.errors)) << what;
        }
    }
}

} // namespace
