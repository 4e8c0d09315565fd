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
using testsupport::TempFolder;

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

// The lock file of the client data folder is only ever locked, never read; but anything other
// than a plain file in its place (or a link to one inside the folder) is refused at once, with
// what is there and what to do, never waited on. The index is printed all the same.
TEST_F(SpecialFiles, ALockFileThatIsNoPlainFileIsRefusedAtOnce) {
    const fs::path data = suite.path() / "Clients";
    const fs::path lock = data / "Clients.lock";
    TempFolder outside;
    testsupport::write_file(outside / "precious", "precious");
    struct LinkCase {
        const char* name;
        std::function<void()> make;
        const char* told;
    };
    std::vector<LinkCase> cases;
    for (const Kind kind : {Kind::fifo, Kind::device, Kind::socket, Kind::folder}) {
        if (kind == Kind::device && geteuid() != 0)
            continue;
        cases.push_back({name_of(kind), [&lock, kind] { make_special(lock, kind); },
                         kind == Kind::fifo     ? "is a FIFO"
                         : kind == Kind::device ? "is a device"
                         : kind == Kind::socket ? "is a socket"
                                                : "is a folder"});
    }
    cases.push_back({"link out of the folder",
                     [&] { fs::create_symlink(outside / "precious", lock); },
                     "is a symbolic link to "});
    cases.push_back({"link to itself", [&] { fs::create_symlink(lock, lock); },
                     "is a symbolic link that leads to no file (Too many levels"});
    for (const LinkCase& c : cases) {
        fs::remove_all(lock);
        fs::remove(data / "Clients.index"); // so that the run must write, and lock
        c.make();
        const auto run = run_program(TAMREL_AVG, {"clients", data.string()}, PATIENCE);
        ASSERT_NE(run.status, -1) << c.name << ": blocked or crashed";
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.output.find("\"C1001\""), std::string::npos) << c.name;
        const std::string told = "cannot lock the client data folder " + data.string() +
                                 ": the lock file " + lock.string() + " " + c.told;
        EXPECT_NE(run.errors.find(told), std::string::npos) << c.name << "\n" << run.errors;
        EXPECT_NE(run.errors.find("; remove it, and the next write makes a plain lock file there"),
                  std::string::npos)
            << c.name << "\n"
            << run.errors;
        EXPECT_FALSE(fs::exists(data / "Clients.index")) << c.name;
    }
    EXPECT_EQ(testsupport::read_file(outside / "precious"), "precious");

    // A link to a plain file inside the folder is the lock file moved within the data: used.
    fs::remove_all(lock);
    testsupport::write_file(data / "moved.lock", "");
    fs::create_symlink("moved.lock", lock);
    EXPECT_EQ(run_program(TAMREL_AVG, {"clients", data.string()}, PATIENCE).status, 0);
    EXPECT_TRUE(fs::exists(data / "Clients.index"));
}

} // namespace
