// Local time, as parts and as text.
#pragma once

#include <ctime>
#include <string>

namespace platform {

// The parts of a moment in local time (the C library's localtime, without its shared buffer).
std::tm local_time(std::time_t when);

// The C library's 24-character ctime form of a moment in local time, always with English day
// and month names ("Tue Dec 15 04:37:41 2026"), whatever the process locale is.
std::string ctime_text(std::time_t when);

// ctime_text() of the present moment.
std::string ctime_now();

} // namespace platform
