#include "platform/partialfiles.hpp"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

using Text = std::filesystem::path::string_type;

constexpr const char* NAME_START = ".tamrel-";
constexpr const char* NAME_END = ".partial";
// A host name is cut to this many characters: the whole name stays far below the 255 bytes a
// name may have.
constexpr std::size_t HOST_CHARACTERS = 64;

#ifdef _WIN32
int process_id() { return _getpid(); }

std::string raw_host_name() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

bool process_running(int id) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) // no such process, or one we may not look at: then it runs
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
#else
int process_id() { return static_cast<int>(::getpid()); }

std::string raw_host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// A process of another user answers EPERM, and runs all the same.
bool process_running(int id) { return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM; }
#endif

// This machine's name as it goes into a temporary name: letters, digits, "-" and "." kept, any
// other character as "_".
const std::string& host_name() {
    static const std::string host = [] {
        std::string name = raw_host_name().substr(0, HOST_CHARACTERS);
        for (char& c : name) {
            const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '.';
            if (!kept)
                c = '_';
        }
        return name.empty() ? std::string("host") : name;
    }();
    return host;
}

bool all_digits(const Text& text) {
    if (text.empty())
        return false;
    for (const auto c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The process that wrote the temporary file `name` on this machine; nothing for every other
// name, a temporary file of another machine's among them.
std::optional<int> owner_of(const Text& name) {
    static const Text start = std::filesystem::path(NAME_START + host_name() + "-").native();
    static const Text end = std::filesystem::path(NAME_END).native();
    if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return std::nullopt;
    const Text middle = name.substr(start.size(), name.size() - start.size() - end.size());
    const auto dash = middle.find('-');
    if (dash == Text::npos)
        return std::nullopt;
    const Text id = middle.substr(0, dash);
    if (!all_digits(id) || id.size() > 9 || !all_digits(middle.substr(dash + 1)))
        return std::nullopt;
    return std::stoi(id);
}

} // namespace

std::filesystem::path partial_name(const std::filesystem::path& folder) {
    static std::atomic<unsigned long> numbers{0};
    const std::string name = NAME_START + host_name() + "-" + std::to_string(process_id()) + "-" +
                             std::to_string(++numbers) + NAME_END;
    return folder / name;
}

namespace {

// Removes the regular files, or else the folders with what they hold, that this machine's
// processes that are gone left in `folder` under temporary names.
void clear_leftovers(const std::filesystem::path& folder, bool folders) {
    std::error_code failed;
    std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, failed);
    for (; !failed && entry != std::filesystem::directory_iterator(); entry.increment(failed)) {
        const auto owner = owner_of(entry->path().filename().native());
        // This process's own names are its files being written (an earlier process of the same
        // number left its files to the next process that looks).
        if (!owner || *owner == process_id() || process_running(*owner))
            continue;
        std::error_code ignored;
        const std::filesystem::file_status status = entry->symlink_status(ignored);
        if (!folders && std::filesystem::is_regular_file(status))
            std::filesystem::remove(entry->path(), ignored);
        if (folders && std::filesystem::is_directory(status))
            std::filesystem::remove_all(entry->path(), ignored);
    }
}

} // namespace

void clear_partial_leftovers(const std::filesystem::path& folder) {
    clear_leftovers(folder, false);
}

void clear_partial_folders(const std::filesystem::path& folder) { clear_leftovers(folder, true); }

#ifdef _WIN32

// On Windows a file being written cannot be removed while it is open, as a console's stop
// handler would need: a stopped program's files are cleared as leftovers.
bool remember_partial(const std::filesystem::path&) { return true; }
void forget_partial(const std::filesystem::path&) {}

#else

namespace {

// The files being written. The stop signals' handler and the writers take turns at the table
// through `table_taken`; a writer blocks the stop signals in its own thread for its turn, so the
// handler never waits for the very thread it interrupted.
constexpr std::size_t MOST_PARTIAL = 256;
const std::filesystem::path* partial_files[MOST_PARTIAL];
std::atomic_flag table_taken = ATOMIC_FLAG_INIT;
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM};

void take_table() {
    while (table_taken.test_and_set(std::memory_order_acquire)) {
    }
}

void give_table_back() { table_taken.clear(std::memory_order_release); }

sigset_t stop_signals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : STOP_SIGNALS)
        sigaddset(&stops, signal);
    return stops;
}

class WriterTurn {
  public:
    WriterTurn() {
        const sigset_t stops = stop_signals();
        pthread_sigmask(SIG_BLOCK, &stops, &before_);
        take_table();
    }
    ~WriterTurn() {
        give_table_back();
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

  private:
    sigset_t before_;
};

extern "C" void remove_partial_files_and_stop(int signal) {
    take_table();
    for (const std::filesystem::path* file : partial_files)
        if (file != nullptr)
            ::unlink(file->c_str());
    give_table_back();
    // SA_RESETHAND gave the signal its default action back: raised again, it ends the process
    // as it would have ended anyway, once this handler returns.
    ::raise(signal);
}

// Catches the stop signals that would end the process as things stand (so also after a
// program gave one its default action back); a program that ignores or handles one itself keeps
// it as it is.
void catch_stop_signals() {
    for (const int signal : STOP_SIGNALS) {
        struct sigaction now = {};
        if (sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
            now.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours = {};
        ours.sa_handler = remove_partial_files_and_stop;
        // The other stop signal waits meanwhile, or its handler would wait for this one.
        ours.sa_mask = stop_signals();
        ours.sa_flags = SA_RESETHAND;
        sigaction(signal, &ours, nullptr);
    }
}

} // namespace

bool remember_partial(const std::filesystem::path& temp) {
    catch_stop_signals();
    const WriterTurn turn;
    for (const std::filesystem::path*& file : partial_files)
        if (file == nullptr) {
            file = &temp;
            return true;
        }
    return false;
}

void forget_partial(const std::filesystem::path& temp) {
    const WriterTurn turn;
    for (const std::filesystem::path*& file : partial_files)
        if (file == &temp)
            file = nullptr;
}

#endif

} // namespace platform
