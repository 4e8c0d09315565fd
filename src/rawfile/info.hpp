// Summaries of raw recording files: the events and electrode sites of the control chain, the
// information list of one file, and the text listing of a client folder's recordings.
#pragma once

#include "rawfile/layout.hpp"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rawfile {

// One decoded control record: an event of group 15 (kind = its action number; kinds 0 and 19
// carry a text) or a threshold setting (kind 6, with the stream and the f64 value).
struct Event {
    unsigned kind = 0;
    std::uint32_t time = 0; // frames
    std::optional<std::string> text;
    struct Threshold {
        unsigned stream = 0;
        double value = 0.0;
    };
    std::optional<Threshold> threshold;
};

// Electrode sites of channels 0 to 3 ("" where none is known); `count` is the 1-based number of
// the highest of them that has one, 0 when none has.
struct Sites {
    int count = 0;
    std::array<std::string, 4> names;
};

// Whether a site record at `time` (frames) sets the site of a channel whose site is `current`
// ("" for none yet): the first one does, a later one only in the recording's first frames, where
// it replaces a site set at the start.
bool takes_site(const std::string& current, std::uint32_t time);

struct EventList {
    std::vector<Event> events; // chain order
    Sites sites;
};

// The events and sites of the control chain from `offset`, or nothing when a block head, record
// head or record payload cannot be read or a block offset leads back to a block already read.
// A zero-length record ends the chain.
std::optional<EventList> _raw_events(std::istream& in, std::uint32_t offset);

// The sites text (each of the four sites preceded by a blank) and the first text: the text of
// the first event that has one, a threshold shown as "(stream, value)", or "".
struct CommonInfo {
    std::string sites;
    std::string first;
};
std::optional<CommonInfo> _comn_info(std::istream& in, const HEADR& header);

// Samples of channel 0 (its whole block chain), the clock rate, and the event list.
struct RawInfo {
    std::uint64_t samples = 0;
    std::uint16_t clockrate = 0;
    EventList events;
};

// The information of the open file, or nothing (the suite's status 256) when the header cannot
// be read, its format is not accepted, the first slot or its chain cannot be read, or the event
// list cannot be built. A non-zero `prt` names the failure and `path` on standard output.
std::optional<RawInfo> rawinfofd(std::istream& in, int prt = 0, std::string_view path = {});
// rawinfofd() of the file at `path`; nothing when it cannot be opened.
std::optional<RawInfo> rawinfo(std::string_view path);

// One line per recording of a client folder, and the file paths in step ("\" separated).
struct Listing {
    std::vector<std::string> lines;
    std::vector<std::string> paths;
};

// Lists the "*.RAW" files of the client folder's protocol sub-folders (lower-cased, sorted;
// only `protocol` when given, compared without letter case). Files that cannot be opened, whose
// headers cannot be read, whose format is not accepted, whose date cannot be shown or whose
// events cannot be read are left out. Each line is "%-4s %-16s%s %s%-16s %s %s": folder, date,
// length, "*" for a remotely made recording, sites, first text, and with `showpath` the tag
// "(formatstring:file name)". A non-zero `prt` names each skipped file on standard output.
Listing rawlist(std::string_view folder, std::optional<std::string_view> protocol = std::nullopt,
                int prt = 0, bool showpath = false);

} // namespace rawfile
