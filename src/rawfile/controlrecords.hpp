// The control block chain of a raw recording file: the timed control actions the suite logged
// during the recording (electrode sites, key presses, thresholds, rewards, feedback start and
// pause, text marks).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace rawfile {

// An action code split into group (bits 12-15), action (bits 4-11) and stream (bits 0-3).
struct Action {
    unsigned group = 0;
    unsigned action = 0;
    unsigned stream = 0;
};
Action unpack_action(std::uint16_t code);

// Display names of the groups and of the actions 0 to 20.
extern const std::array<std::string_view, 16> cbGrp;
extern const std::array<std::string_view, 21> cbAct;
// The action's display name: its cbAct entry, or "y" and the number from 21 on.
std::string action_name(unsigned action);

// Record kinds the readers decode.
constexpr unsigned GROUP_DC = 0;     // action 1 key press, action 6 threshold of a stream
constexpr unsigned GROUP_SITE = 4;   // electrode site of the channel given by the stream bits
constexpr unsigned GROUP_EVENT = 15; // events whose kind is the action number
constexpr unsigned ACTION_THRESHOLD = 6;

// One control record: its length, action code and time, the payload (the 8 head data bytes
// followed by length - 16 further bytes, not cut at NUL) and the 8 head data bytes alone.
struct ControlRecord {
    std::uint16_t length = 0;
    std::uint16_t action = 0;
    std::uint32_t time = 0; // frames from the start of the recording
    std::string payload;
    std::string data;
};

// How reading the control chain ended, numbered as the suite numbers rawcb's status.
enum class RawCbOutcome {
    ok = 0,
    cut_short = 1,    // a block head, record head or record payload lies past the end
    loops_back = 2,   // a block offset leads back to a block already read
    bad_header = 256, // the main header cannot be read or its format is not accepted
};

// The status number callers and the command line show.
constexpr int code(RawCbOutcome outcome) { return static_cast<int>(outcome); }

// The records of the chain, how the reading ended and, when not ok, why. On cut_short and
// loops_back the list holds the records read before the damage; on bad_header it is empty.
struct RawCb {
    std::vector<ControlRecord> records;
    RawCbOutcome outcome = RawCbOutcome::ok;
    std::string reason;

    bool ok() const { return outcome == RawCbOutcome::ok; }
};

// Reads the chain of the open file (from offset 0; the file stays open). A `prt` above 1 traces
// the walk on standard output.
RawCb rawcb(std::istream& in, int prt = 0);
// Opens `path` and reads its chain; a path that cannot be opened throws std::runtime_error.
RawCb rawcb(std::string_view path, int prt = 0);

} // namespace rawfile
