#include "rawfile/controlrecords.hpp"

#include "platform/bytes.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "rawfile/chain.hpp"
#include "rawfile/headerfield.hpp"
#include "rawfile/layout.hpp"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace rawfile {

const std::array<std::string_view, 16> cbGrp{"DC",     "Scale", "Mode",  "xx",    "Site",  "Stage",
                                             "Thresh", "LoFr",  "HiFr",  "undef", "undef", "undef",
                                             "undef",  "undef", "undef", "Event"};

const std::array<std::string_view, 21> cbAct{"Set",   "Key",   "Misc",  "undef", "undef", "undef",
                                             "undef", "undef", "undef", "undef", "undef", "undef",
                                             "undef", "undef", "undef", "undef", "Rback", "Pause",
                                             "User",  "Userm", "Quit"};

Action unpack_action(std::uint16_t code) {
    return Action{static_cast<unsigned>(code >> 12), static_cast<unsigned>((code >> 4) & 0xFF),
                  static_cast<unsigned>(code & 0x0F)};
}

std::string action_name(unsigned action) {
    if (action < cbAct.size())
        return std::string(cbAct[action]);
    std::string name = "y";
    name += std::to_string(action);
    return name;
}

namespace {

void trace_header(const HEADR& h) {
    std::cout << cstring(h.filetype) << ' ' << h.formatcode << ' ' << h.datecode << ' '
              << h.timecode << ' ' << cstring(h.clientcode) << ' ' << cstring(h.clientname) << ' '
              << h.machineID << ' ' << h.clockrate << ' ' << h.numberofchannels << ' '
              << cstring(h.formatstring) << ' ' << h.cboffset << ' ' << h.maxblocksize << '\n';
}

void trace_extra_110(std::istream& in) {
    const auto buf = read_exact(in, HXTRA110_SIZE);
    if (buf) {
        std::cout << extra110_trace(*unpack_hxtra110(*buf)) << '\n';
    }
    std::cout << "@110, now at  " << position(in).value_or(0) << '\n';
}

void trace_record(std::uint64_t at, const ControlRecordHead& head) {
    const Action a = unpack_action(head.action);
    const std::string group(cbGrp[a.group]);
    const std::string action = action_name(a.action);
    const std::string text = cstring(head.data);
    char line[160];
    std::snprintf(line, sizeof line, "cb @ %6llu %-5s %-5s %2u %-16s",
                  static_cast<unsigned long long>(at), group.c_str(), action.c_str(), a.stream,
                  text.c_str());
    std::cout << line << "     ==> " << bytes::u32le_at(head.data, 0) << ' '
              << *bytes::f64le(head.data, 0) << ' ' << head.length << ' ' << head.action << ' '
              << head.time << '\n';
}

// Reads the records of one block. Returns false when the chain ends with it: a zero-length
// record or damage.
bool read_block_records(std::istream& in, const ChainBlock& block, RawCb& result, bool trace) {
    const auto read_record = [&](const RecordAt& record) {
        const ControlRecordHead& head = record.head;
        if (trace)
            trace_record(record.offset, head);
        const auto payload = read_payload(in, head);
        if (!payload) {
            result.outcome = RawCbOutcome::cut_short;
            result.reason = "a record reaches past the end of the file";
            return false;
        }
        result.records.push_back(
            {head.length, head.action, head.time, std::move(*payload), head.data});
        return true;
    };
    const RecordsWalk walk = walk_records(in, block, read_record);
    if (walk.end == RecordsEnd::cut_short) {
        result.outcome = RawCbOutcome::cut_short;
        result.reason = "a record head lies past the end of the file";
    }
    if (walk.end == RecordsEnd::zero_length && trace)
        std::cout << "zero found at  " << walk.at << '\n';
    return walk.end == RecordsEnd::block_end;
}

} // namespace

RawCb rawcb(std::istream& in, int prt) {
    const bool trace = prt > 1;
    if (trace)
        std::cout << "now in rawcb\n";
    const auto h = read_headr(in);
    if (!h) {
        if (trace)
            std::cout << "try error\n";
        return {{}, RawCbOutcome::bad_header, "the main header cannot be read"};
    }
    if (trace)
        trace_header(*h);
    if (!valid_format(h->formatcode)) {
        if (trace)
            std::cout << "not 104 or 106 or 108  " << h->formatcode << '\n';
        return {{},
                RawCbOutcome::bad_header,
                "format " + std::to_string(h->formatcode) + " is not accepted"};
    }
    if (trace && h->formatcode == 110)
        trace_extra_110(in);
    if (trace)
        std::cout << "cb starts at  " << h->cboffset << '\n';

    RawCb result;
    const ChainEnd end =
        walk_chain(in, h->cboffset, ChainKind::control, [&](const ChainBlock& block) {
            if (trace)
                std::cout << "cbh at  " << block.offset << ' ' << block.length << ' ' << block.next
                          << "\n(next cb at  " << block.next << " )\n";
            return read_block_records(in, block, result, trace);
        });
    if (end == ChainEnd::loops_back)
        result.outcome = RawCbOutcome::loops_back;
    else if (end == ChainEnd::cut_short)
        result.outcome = RawCbOutcome::cut_short;
    if (fault_of(end) != BlockFault::none)
        result.reason = fault_words(fault_of(end));
    return result;
}

RawCb rawcb(std::string_view path, int prt) {
    platform::FileInput in(platform::resolve_path(path));
    if (!in)
        throw std::runtime_error("cannot open " + std::string(path));
    return rawcb(in, prt);
}

} // namespace rawfile
