// The trimmed copy's plan: everything a copy of a recording for a study data pool is made of,
// found from the old file's heads and checked before anything is written (partialcopy.cpp
// writes it).
#pragma once

#include "platform/readfile.hpp"
#include "rawfile/layout.hpp"
#include "rawfile/writers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rawfile {

// A range as clock ticks: ticks as they are, or whole seconds at the file's clock rate.
struct RangeAsked {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool seconds = false;
};

// The values of one chain that the copy keeps.
struct Kept {
    std::uint64_t from = 0;
    std::uint64_t count = 0;
};

struct ChannelPlan {
    CHANFMT slot;         // as the old file has it; dboffset 0 when nothing is copied
    Kept kept;            // when the slot has data
    std::uint32_t at = 0; // the copy's block
};

struct StreamPlan {
    std::uint32_t offset = 0; // the old file's block
    Kept kept;
    std::uint32_t at = 0;
};

struct ControlPlan {
    std::uint32_t offset = 0; // the old file's block
    std::uint32_t length = 0; // as stored in its head
    std::uint64_t size = 0;   // its head and the records the readers take from it
    std::uint32_t at = 0;
};

// Everything the copy is made of, found from the old file's heads before anything is written.
struct PartialPlan {
    HEADR header;
    std::string fixed; // the old file's fixed part
    bool with_streams = false;
    std::vector<ChannelPlan> channels; // one per descriptor slot
    std::vector<StreamPlan> streams;
    std::vector<ControlPlan> control;
};

// Reads the old file's header and heads, checking everything the copy needs, and lays the
// copy's blocks out behind its fixed part.
WriteResult make_plan(platform::FileInput& in, const std::optional<RangeAsked>& asked,
                      PartialPlan& plan);

} // namespace rawfile
