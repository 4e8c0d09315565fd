#include "cli/output.hpp"

#include "cli/commands.hpp"
#include "platform/process.hpp"

#include <cerrno>
#include <iostream>
#include <system_error>

namespace cli {

void CheckedOutput::failed() {
    // Some failures leave errno unset (a stream buffer that merely refuses); they are I/O errors.
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    wrote_ = true;
    errno = 0;
    const int_type put = destination_->sputc(traits_type::to_char_type(ch));
    if (traits_type::eq_int_type(put, traits_type::eof()))
        failed();
    return put;
}

std::streamsize CheckedOutput::xsputn(const char* text, std::streamsize count) {
    if (count <= 0)
        return 0;
    wrote_ = true;
    errno = 0;
    const std::streamsize put = destination_->sputn(text, count);
    if (put < count)
        failed();
    return put;
}

int CheckedOutput::sync() {
    errno = 0;
    if (destination_->pubsync() == 0)
        return 0;
    failed();
    return -1;
}

int with_checked_output(int (*command)(int, char**), int argc, char** argv) {
    CheckedOutput checked(std::cout.rdbuf());
    std::cout.rdbuf(&checked);
    int status = command(argc, argv);
    std::cout.flush();
    std::cout.rdbuf(checked.destination());
    const int error = checked.error();
    std::string why = error != 0 ? std::generic_category().message(error) : std::string();
    // Nothing written, nothing to check: a standard output that was closed from the start stays
    // of no concern to a command that prints nothing.
    if (checked.wrote()) {
        const platform::Result closed = platform::close_standard_output();
        if (why.empty() && !closed.ok())
            why = closed.reason;
    }
    if (!why.empty()) {
        std::cerr << "tamrel-avg: cannot write to standard output: " << why << '\n';
        if (status == EXIT_OK)
            status = EXIT_UNREADABLE;
    }
    return status;
}

} // namespace cli
