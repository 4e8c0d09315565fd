// The batch run: raw recordings averaged file by file, on one thread or several, and their report.
#include "averaging/averaging.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace averaging {

namespace {

// One file's averaging, or nothing when its memory ran out: the file gets a failure line and the
// batch goes on with the next.
std::optional<FileReport> average_file(const std::string& path, int forced, std::ostream& diag) {
    try {
        return do_data(path, forced, diag);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

FileReport out_of_memory(const std::string& path) {
    FileReport report;
    report.status = DataStatus::out_of_memory;
    report.path = path;
    report.lines = {path, "****out of memory"};
    return report;
}

std::vector<FileReport> average_in_turn(const std::vector<std::string>& paths, int forced,
                                        std::ostream& diag, ProgressSink* sink) {
    std::vector<FileReport> reports;
    const int total = static_cast<int>(paths.size());
    for (int done = 0; done < total; ++done) {
        const std::string& path = paths[static_cast<std::size_t>(done)];
        if (sink != nullptr)
            sink->newstatus(path, done, total);
        std::optional<FileReport> report = average_file(path, forced, diag);
        reports.push_back(report ? std::move(*report) : out_of_memory(path));
    }
    return reports;
}

// What a batch run says when the system starts fewer threads than it asked for.
std::string threads_refused(std::size_t started, std::size_t wanted, const std::string& why) {
    const std::string head = "averaging with " + std::to_string(started) + " of the " +
                             std::to_string(wanted) + " threads asked for (" + why + ")";
    return started == 0 ? head + ": one file after another" : head;
}

// One file's result on a worker thread, kept until its turn comes: its report (nothing when its
// memory ran out), its diagnostics and what else it threw. The worker writes into it in place,
// so that a file whose memory ran out needs no more of it to be told.
struct PendingResult {
    std::optional<FileReport> report;
    std::ostringstream diag;
    std::exception_ptr error;
    bool done = false;
};

// Workers take the next file as they finish one; this thread hands out the results in the order
// given, so diagnostics and progress come file by file as they would on one thread.
std::vector<FileReport> average_on_threads(const std::vector<std::string>& paths, int forced,
                                           std::ostream& diag, ProgressSink* sink, int jobs) {
    std::vector<PendingResult> pending(paths.size());
    std::vector<FileReport> reports;
    reports.reserve(paths.size()); // taking the results allocates nothing while workers run
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            PendingResult& result = pending[i];
            try {
                result.report = average_file(paths[i], forced, result.diag);
            } catch (...) {
                result.error = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex);
            result.done = true;
            finished.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    const auto wanted = std::min(static_cast<std::size_t>(jobs), paths.size());
    try {
        while (workers.size() < wanted)
            workers.emplace_back(work);
    } catch (const std::exception& error) {
        // The system allows no more threads (a limit of processes or of address space): the
        // files are averaged by the workers there are, or on this thread.
        diag << threads_refused(workers.size(), wanted, error.what()) << '\n';
        if (workers.empty())
            return average_in_turn(paths, forced, diag, sink);
    }

    const int total = static_cast<int>(paths.size());
    for (int done = 0; done < total; ++done) {
        const auto i = static_cast<std::size_t>(done);
        if (sink != nullptr)
            sink->newstatus(paths[i], done, total);
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return pending[i].done; });
        diag << pending[i].diag.view();
        if (pending[i].error) {
            next = paths.size(); // the workers stop after the file they hold
            std::rethrow_exception(pending[i].error);
        }
        reports.push_back(pending[i].report ? std::move(*pending[i].report) : FileReport());
    }
    // The failure lines of files whose memory ran out are made once the workers have ended and
    // given their memory back.
    workers.clear();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!pending[i].report)
            reports[i] = out_of_memory(paths[i]);
    return reports;
}

} // namespace

std::vector<FileReport> do_lst(const std::vector<std::string>& paths, int forced,
                               std::ostream& diag, ProgressSink* sink, int jobs) {
    if (jobs <= 1 || paths.size() <= 1)
        return average_in_turn(paths, forced, diag, sink);
    return average_on_threads(paths, forced, diag, sink, jobs);
}

std::vector<std::string> report_lines(const std::vector<FileReport>& reports) {
    std::vector<std::string> lines = {REPORT_HEAD, ""};
    for (const FileReport& report : reports) {
        lines.insert(lines.end(), report.lines.begin(), report.lines.end());
        lines.emplace_back();
    }
    return lines;
}

} // namespace averaging
