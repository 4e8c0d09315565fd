/*
 * Feeds binary session images to the summary reader and checks what comes out: a filled session,
 * or a failure with its reason and message. Most images are built in memory by the synth builder,
 * wrapped in a string stream by the local load helper and read back, so the tests control each
 * block's kind, start second and payload. Further tests go through files on disk, a summary
 * embedded at an offset in a larger stream, and the outline loader, which is compared with the
 * whole load. A large part concerns block sizes that overflow 16 bits, where the expected numbers
 * depend on exact byte counts; changing a payload length there changes what is tested.
 */
#include "summary/sumfile.hpp"

#include "capture.hpp"
#include "summary_reference.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace summary;
using synth::sum::SumBuilder;
using testsupport::printed;

namespace {

// The format string is cut to one letter per stream, because the reader refuses a header with
// fewer letters than streams: two streams give "CC", three give "CCI". Only five letters are
// available, so a caller with more streams has to replace fmtstring itself, as chunked_session
// does.
synth::sum::Header header(int version, std::int8_t streams = 2) {
    synth::sum::Header h;
    h.version = static_cast<std::uint16_t>(version);
    h.streams = streams;
    h.lowpass = 1;
    h.fmtstring = std::string("CCIRI").substr(0, static_cast<std::size_t>(streams));
    return h;
}

// `count` records of two streams whose first value is the second they belong to.
std::string records(int from, int count) {
    // The first value makes a merged run traceable: reading it back tells which second a record
    // was written for, whatever index it landed on. It is stored in 16 bits, so from + count must
    // not go beyond 32768.
    synth::sum::Records out;
    for (int i = 0; i < count; ++i)
        out.push_back({static_cast<std::int16_t>(from + i), 5});
    return synth::sum::data_payload(out);
}

// Leaves everything but the length and the number of streams at the builder's defaults. The stream
// count must match the header of the session the payload is added to.
std::string period(int version, std::uint16_t delta_time, std::int8_t streams = 2) {
    synth::sum::Period p;
    p.delta_time = delta_time;
    p.streams.resize(static_cast<std::size_t>(streams));
    return synth::sum::period_payload(version, p);
}

// The name "x.SUM" ends up in fname and in the error texts, so the expected messages below contain
// it. Tests pass prt 0 for a silent load, 1 to have failures printed, and 3 to let decode
// exceptions through.
SumLoad load(const std::string& bytes, bool details = true, int prt = 0) {
    std::istringstream in(bytes);
    return load_sum_file(in, details, prt, "x.SUM");
}

} // namespace

// One plan is loaded under each supported version, so the conditional expectations mark where the
// format grows: overall_reward from 110, the total in PERCENT from 112, peripheral blocks from 114
// and the wider ZSCORE record from 118.
TEST(SummaryReader, LoadsBuilderSessionsOfEveryVersion) {
    for (const int version : validversions) {
        synth::sum::SessionSpec plan;
        plan.header.version = static_cast<std::uint16_t>(version);
        plan.seconds = 700;
        plan.periods = {{5, 20}, {30, 20}};
        const SumLoad loaded = load(synth::sum::session(plan));
        ASSERT_TRUE(loaded.session) << version << " " << loaded.error;
        const SumFile& sum = *loaded.session;
        EXPECT_EQ(sum.version, version);
        EXPECT_EQ(sum.fname, "x.SUM");
        EXPECT_EQ(sum.datestring, "2014-06-15");
        EXPECT_EQ(sum.timestring, "12:00");
        EXPECT_EQ(sum.simpledate, "15 Jun 14");
        EXPECT_EQ(sum.uname, "Test Client");
        EXPECT_EQ(sum.ucode, "C0042");
        EXPECT_EQ(sum.gameid, "Space race");
        EXPECT_EQ(sum.number_streams, 5);
        EXPECT_EQ(sum.number_seconds, 700);
        EXPECT_EQ(sum.number_periods, 2);
        EXPECT_EQ(sum.seg[0].record(650)[1], synth::sum::session_value(650, 1));
        // From 112 on a PERCENT record carries a total behind the stream values: 5 streams + 1 =
        // 6.
        EXPECT_EQ(sum.pct[0].width, version >= 112 ? 6 : 5);
        EXPECT_EQ(sum.has_total_in_percent, version >= 112 ? 1 : 0);
        EXPECT_EQ(sum.avg[0].records(), 700u);
        EXPECT_EQ(sum.periph.size(), version >= 114 ? 1u : 0u);
        ASSERT_EQ(sum.zscore.size(), 1u);
        EXPECT_EQ(sum.zscore[0].width, version >= 118 ? 90 : 76);
        EXPECT_EQ(sum.zscore[0].type, SUM_ZSCORE);
        ASSERT_EQ(sum.misc.size(), 1u);
        EXPECT_EQ(sum.misc[0].data, "note");
        EXPECT_EQ(sum.sitelist, (std::vector<std::string>{"C4", "Cz"}));
        // The end second is inclusive: a period starting at 30 and lasting 20 seconds ends at 30 +
        // 20 - 1 = 49.
        EXPECT_EQ(sum.per[1].end, 49);
        EXPECT_EQ(sum.per[1].overall_reward, version >= 110 ? 55 : 0);
    }
}

TEST(SummaryReader, HeaderExtensionOf118) {
    synth::sum::SessionSpec plan;
    plan.header.number_periph = 3;
    // 2.5 has an exact float representation, so the loaded value can be compared with == below; a
    // factor such as 0.1f would differ from the double 0.1.
    plan.header.multiplier[19] = 2.5f;
    plan.seconds = 10;
    const auto sum = load(synth::sum::session(plan)).session;
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->number_periph, 3);
    EXPECT_EQ(sum->multiplier[19], 2.5);
    EXPECT_EQ(sum->periph[0].width, 3);

    plan.header.number_periph = 0; // peripheral blocks are then skipped
    EXPECT_TRUE(load(synth::sum::session(plan)).session->periph.empty());
}

// Only the AVERAGE blocks depend on the details flag; PERCENT is loaded either way.
TEST(SummaryReader, DetailsOffLeavesAveragesOut) {
    synth::sum::SessionSpec plan;
    plan.seconds = 30;
    const auto sum = load(synth::sum::session(plan), false).session;
    ASSERT_TRUE(sum);
    EXPECT_TRUE(sum->avg.empty());
    EXPECT_FALSE(sum->pct.empty());
}

TEST(SummaryReader, NeedsThreeSecondsOfData) {
    // Each DATA block holds a single second, so the limit applies to the merged run and not to one
    // block: two blocks give 2 records and fail, and a third added to the same builder reaches 3
    // and loads.
    SumBuilder two(header(114));
    two.add(SUM_DATA, 0, records(0, 1)).add(SUM_DATA, 1, records(1, 1));
    SumLoad failed;
    const std::string out = printed([&] { failed = load(two.bytes(), true, 1); });
    EXPECT_FALSE(failed.session);
    EXPECT_EQ(failed.reason, SumFailure::too_short);
    // The load runs at print level 1, where other failures do print their message; this one is
    // only returned in the error field.
    EXPECT_EQ(out.find(failed.error), std::string::npos) << "a short run is given up silently";
    two.add(SUM_DATA, 2, records(2, 1));
    EXPECT_EQ(load(two.bytes()).session->number_seconds, 3);
}

TEST(SummaryReader, GapsAreFilledWithTheLastRecord) {
    SumBuilder sum(header(116));
    // The first run covers seconds 0 to 99 and the next starts at 110, so seconds 100 to 109 get
    // ten copies of record 99. That gives 100 + 10 + 90 = 200 records and keeps the index of a
    // record equal to its second. The loop below starts at 99 to include the record that is
    // copied.
    sum.add(SUM_DATA, 0, records(0, 100)).add(SUM_DATA, 110, records(110, 90));
    const auto loaded = load(sum.bytes()).session;
    ASSERT_TRUE(loaded);
    const DataSeg& run = loaded->seg[0];
    EXPECT_EQ(run.records(), 200u);
    EXPECT_EQ(run.end, 199);
    for (int second = 99; second <= 109; ++second)
        EXPECT_EQ(run.record(second)[0], 99) << second;
    EXPECT_EQ(run.record(110)[0], 110);
}

TEST(SummaryReader, OverlappingAndEmptyRunsMergeAsTheyCome) {
    SumBuilder sum(header(116));
    // The merged run grows to 5 + 4 = 9 records. Had the empty block at 9 caused a fill, seconds 5
    // to 8 would hold copies of record 4. The overlapping block is not placed at its own start:
    // index 5 holds the record written for second 3, and the end is 9 - 1 = 8 instead of 3 + 4 - 1
    // = 6.
    sum.add(SUM_DATA, 0, records(0, 5))
        .add(SUM_DATA, 9, "")             // no records: nothing to add or hold
        .add(SUM_DATA, 3, records(3, 4)); // overlaps: appended unchanged
    const auto loaded = load(sum.bytes()).session;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->seg[0].records(), 9u);
    EXPECT_EQ(loaded->seg[0].record(5)[0], 3);
    EXPECT_EQ(loaded->seg[0].end, 8);
}

TEST(SummaryReader, PeriodsAreNumberedDeduplicatedCappedAndClamped) {
    SumBuilder sum(header(110));
    sum.add(SUM_DATA, 0, records(0, 10));
    sum.add(SUM_PERIOD, 10, period(110, 5));
    sum.add(SUM_PERIOD, 10, period(110, 7)); // same start as the last accepted: skipped
    // Starts run from 20 to 1280 in steps of 10, which makes 127 periods; with the accepted one at
    // 10 the limit of 128 is reached exactly. The skipped duplicate does not use up a place,
    // otherwise the last start kept would be 1270.
    for (int start = 20; start < 20 + 10 * 127; start += 10)
        sum.add(SUM_PERIOD, start, period(110, 5));
    sum.add(SUM_PERIOD, 5000, period(110, 600)); // the 129th
    auto loaded = load(sum.bytes()).session;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->number_periods, 128);
    EXPECT_EQ(loaded->per[0].delta_time, 5);
    EXPECT_EQ(loaded->per[1].start, 20);
    EXPECT_EQ(loaded->per[1].period_number, 2);
    EXPECT_EQ(loaded->per.back().start, 20 + 10 * 126);

    // Periods reaching past the 90-minute range are pulled back to second 5398. The first would
    // end at 5000 + 600 - 1 = 5599 and keeps its start; the second starts at 5500, beyond the
    // limit, and is moved to 5396 to 5398. delta_time stays as stored, so after clamping it no
    // longer equals end - start + 1.
    SumBuilder late(header(110));
    late.add(SUM_DATA, 0, records(0, 10));
    late.add(SUM_PERIOD, 5000, period(110, 600));
    late.add(SUM_PERIOD, 5500, period(110, 20));
    loaded = load(late.bytes()).session;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->per[0].end, 5398);
    EXPECT_EQ(loaded->per[0].delta_time, 600);
    EXPECT_EQ(loaded->per[1].start, 5396);
    EXPECT_EQ(loaded->per[1].end, 5398);
    const auto& events = loaded->events;
    // Two periods give a BEGIN and an END each, sorted by time: 5000, 5396, 5398, 5398. Both END
    // events fall on the same second, and the one of the first period comes first. The period
    // index in an event counts from 0, while period_number counts from 1.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].start, 5396);
    EXPECT_EQ(events[1].type_name, "BEGIN");
    EXPECT_EQ(events[2].start, 5398);
    EXPECT_EQ(events[2].type_name, "END");
    EXPECT_EQ(events[2].period, 0u);
}

TEST(SummaryReader, LikeEventsWithinTenSecondsCollapse) {
    // Each threshold block stores its own second as the value, and the reader divides by 100, so
    // the loaded value tells which block it came from: 0.09 is the block at second 9.
    auto thresholds_at = [](std::vector<int> seconds) {
        SumBuilder sum(header(114));
        sum.add(SUM_DATA, 0, records(0, 40));
        for (const int s : seconds)
            sum.add(SUM_THRESH, s, synth::sum::thresh_payload({static_cast<std::uint16_t>(s), 0}));
        // The lambda returns the events by value, which copies them out before the temporary load
        // result is destroyed.
        return load(sum.bytes()).session->events;
    };
    // The blocks at 0, 4 and 9 become one event that keeps the start of the first and the value of
    // the last. The block at 30 is too far away and opens a new event.
    auto events = thresholds_at({0, 4, 9, 30});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].start, 0);
    EXPECT_EQ(events[0].thresh[0], 0.09);
    EXPECT_EQ(events[1].start, 30);
    EXPECT_EQ(events[1].thresh[0], 0.30);

    // A distance of exactly ten seconds still collapses, so the limit is inclusive.
    events = thresholds_at({0, 10});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].start, 0);
    EXPECT_EQ(events[0].thresh[0], 0.10);
}

TEST(SummaryReader, SiteAndModeBlocksShareModeRuns) {
    SumBuilder sum(header(114));
    sum.add(SUM_DATA, 0, records(0, 40));
    sum.add(SUM_MARK, 5, synth::sum::mark_payload("first"));
    sum.add(SUM_SITE, 5, synth::sum::site_payload("SITEMODE", {"Cz"}));
    sum.add(SUM_MODE, 5, synth::sum::mode_payload("BLOCKMODE", {}));
    // Added last but with the earlier start, so it must come out first: events are ordered by
    // their start and not by their place in the file.
    sum.add(SUM_MARK, 2, synth::sum::mark_payload("second"));
    const auto events = load(sum.bytes()).session->events;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].markdata, "second");
    EXPECT_EQ(events[1].markdata, "first");
    // Open runs are emitted in ascending kind: SITE (6) before MODE (8).
    EXPECT_EQ(events[2].type, SUM_SITE);
    EXPECT_EQ(events[3].type, SUM_MODE);
    EXPECT_EQ(events[3].feedbackmode, "BLOCKMODE");
    // The MODE block was built with an empty list, yet the loaded event has 16 entries.
    EXPECT_EQ(events[3].reward_directions.size(), 16u);
}

TEST(SummaryReader, SkipsUnknownBlockKinds) {
    SumBuilder sum(header(106));
    sum.add(SUM_DATA, 0, records(0, 2)).add(77, 0, "whatever").add(SUM_DATA, 2, records(2, 2));
    const auto loaded = load(sum.bytes()).session;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->number_seconds, 4);
}

TEST(SummaryReader, RepairsOverflowedSizesOfLongOldSessions) {
    synth::sum::SessionSpec plan;
    plan.header.version = 106;
    plan.seconds = 6600; // 66000 bytes of DATA: the stored 16-bit size is 470
    const std::string bytes = synth::sum::session(plan);
    // Confirms the file-minutes estimate for this plan. DATA, PERCENT and AVERAGE take 66006 bytes
    // each, 198018 together, and with the small blocks the division by 5 * 360 still gives 110,
    // the 6600 seconds in minutes.
    EXPECT_EQ(bytes.size() / (5 * 360), 110u);
    const SumLoad loaded = load(bytes);
    ASSERT_TRUE(loaded.session) << loaded.error;
    // A single block yields at most 5400 records, 90 minutes, even when its repaired size covers
    // 6600.
    EXPECT_EQ(loaded.session->number_seconds, 5400);
    EXPECT_EQ(loaded.session->avg[0].records(), 5400u);
    EXPECT_EQ(loaded.session->number_periods, 3);
    // The last record taken comes from the bytes the repaired size covers.
    EXPECT_EQ(loaded.session->seg[0].record(5399)[1], synth::sum::session_value(5399, 1));
}

TEST(SummaryReader, PercentRepairFrom108KeepsTheFirstLargerCandidate) {
    // 6600 PERCENT records of 5 values overflow the 16-bit size (66006 is stored as 470); two
    // blocks of an unknown kind bring the file-minutes estimate to 97.
    auto file = [](int version) {
        SumBuilder sum(header(version, 5));
        sum.add(SUM_DATA, 0, synth::sum::data_payload(synth::sum::Records(3, {1, 2, 3, 4, 5})));
        sum.add(SUM_PERCENT, 0,
                synth::sum::data_payload(synth::sum::Records(6600, {1, 2, 3, 4, 5})));
        // The filler is split in two because one block of 110000 bytes would itself overflow the
        // 16-bit size. With 66006 bytes of PERCENT it brings the file to a little over 176000
        // bytes, and 176000 / 1800 is 97 in whole minutes.
        sum.add(50, 0, std::string(55000, 'p')).add(50, 0, std::string(55000, 'p'));
        return sum.bytes();
    };
    ASSERT_EQ(file(108).size() / (5 * 360), 97u);
    const SumLoad repaired = load(file(108));
    ASSERT_TRUE(repaired.session) << repaired.error;
    EXPECT_EQ(repaired.session->pct[0].records(), 5400u);
    // Below 108 the answer is one step back, 470 again: its payload is no whole record.
    EXPECT_EQ(load(file(106)).error, "******* error processing segment x.SUM 328 3");
}

namespace {

// A session of `seconds` seconds whose DATA, PERCENT and AVERAGE records come in blocks of
// `chunk` seconds (one 16-bit size each), followed by a mark and two periods: every per-second
// block has further blocks behind it.
std::string chunked_session(int version, std::int8_t streams, int seconds, int chunk) {
    // The format string is set again because header() offers only five letters and this builder
    // goes up to eight streams.
    synth::sum::Header h = header(version, streams);
    h.fmtstring = std::string("CCIRICCC").substr(0, static_cast<std::size_t>(streams));
    SumBuilder sum(h);
    sum.add(SUM_THRESH, 0,
            synth::sum::thresh_payload(
                std::vector<std::uint16_t>(static_cast<std::size_t>(streams), 6000)));
    const int percent_width = streams + (version >= 112 ? 1 : 0);
    for (int from = 0; from < seconds; from += chunk) {
        // The last block is shorter when chunk does not divide seconds evenly.
        const int count = std::min(chunk, seconds - from);
        auto values = [&](int width) {
            synth::sum::Records out(static_cast<std::size_t>(count));
            // Taking the second modulo 1000 keeps the values well inside 16 bits however long the
            // session is; the stream index is added so that the columns differ.
            for (int i = 0; i < count; ++i)
                for (int v = 0; v < width; ++v)
                    out[static_cast<std::size_t>(i)].push_back(
                        static_cast<std::int16_t>((from + i) % 1000 + v));
            return synth::sum::data_payload(out);
        };
        sum.add(SUM_DATA, from, values(streams));
        sum.add(SUM_PERCENT, from, values(percent_width));
        sum.add(SUM_AVERAGE, from, values(streams));
    }
    sum.add(SUM_MARK, 5, synth::sum::mark_payload("end of data"));
    sum.add(SUM_PERIOD, 10, period(version, 20, streams));
    sum.add(SUM_PERIOD, 40, period(version, 20, streams));
    return sum.bytes();
}

// One second of a stream costs 2 bytes in each of DATA, PERCENT and AVERAGE, so a minute costs 3 *
// 2 * 60 = 360 bytes per stream. Files with other large blocks, or without some of these three,
// get an estimate that differs from their true length.
std::uint64_t minutes_estimate(const std::string& bytes, int streams) {
    return bytes.size() / (static_cast<std::uint64_t>(streams) * 360);
}

} // namespace

// The repair of a 16-bit size is checked against where it lands: a long session whose sizes did
// not wrap loads, a size that did wrap is found where the minutes estimate does not find it, and a
// file that walks cleanly under the repair loads as it always did.
TEST(SummaryReader, WrappedSizesAreChosenWhereTheRestOfTheFileWalksCleanly) {
    struct Case {
        std::string name;
        std::string bytes;
        int streams;
        // The cap of 5400 holds for one block and not for the merged run: a single block of 6000
        // records gives 5400, while ten blocks of 600 give the full 6000.
        int seconds;     // records of the merged DATA run
        int percent_end; // last second of the merged PERCENT run
    };
    synth::sum::SessionSpec long110;
    long110.header.version = 110;
    long110.seconds = 6000; // DATA, PERCENT and AVERAGE blocks of 60006 bytes each: no overflow
    long110.periods = {{10, 20}, {40, 20}};
    synth::sum::SessionSpec overflowed106;
    overflowed106.header.version = 106;
    overflowed106.seconds = 6600; // 66006 bytes stored as 470: the repair finds 66006
    const Case cases[] = {
        // One block of each kind: 5400 of its 6000 records are taken.
        {"110, 5 streams, 100 minutes", synth::sum::session(long110), 5, 5400, 5399},
        {"110, 8 streams, 100 minutes", chunked_session(110, 8, 6000, 600), 8, 6000, 5999},
        {"106 that really overflowed", synth::sum::session(overflowed106), 5, 5400, 5399},
    };
    for (const Case& c : cases) {
        ASSERT_GT(minutes_estimate(c.bytes, c.streams), 95u) << c.name;
        const SumLoad loaded = load(c.bytes, false);
        if (!loaded.session) {
            // Records the failure and moves on, so the remaining cases still run and the empty
            // session is not dereferenced.
            ADD_FAILURE() << c.name << ": " << loaded.error;
            continue;
        }
        EXPECT_EQ(loaded.session->number_seconds, c.seconds) << c.name;
        // With a print level the sizes are chosen in one pass: the same session.
        SumLoad traced;
        printed([&] { traced = load(c.bytes, false, 1); });
        EXPECT_TRUE(traced.session && traced.session->number_seconds == c.seconds) << c.name;
        EXPECT_EQ(loaded.session->pct[0].end, c.percent_end) << c.name;
        // The 106 plan keeps the three default periods of the builder, the other two cases set
        // two. Finding them all shows that the walk reached the blocks behind the large ones.
        EXPECT_EQ(loaded.session->number_periods, 2 + (c.name.starts_with("106") ? 1 : 0))
            << c.name;
    }
}

TEST(SummaryReader, DataSizesThatWrappedWithoutRepairAreFound) {
    // 108 and 112 never repair DATA blocks: 7000 records of 5 values (70006 bytes) are stored as
    // 4470, which lands inside the block's own payload.
    for (const int version : {108, 112}) {
        SumBuilder sum(header(version, 5));
        sum.add(SUM_DATA, 0, synth::sum::data_payload(synth::sum::Records(7000, {1, 2, 3, 4, 5})));
        sum.add(SUM_PERIOD, 10, period(version, 20, 5));
        const std::string bytes = sum.bytes();
        ASSERT_LE(minutes_estimate(bytes, 5), 45u);
        const SumLoad loaded = load(bytes);
        ASSERT_TRUE(loaded.session) << version << ": " << loaded.error;
        // 7000 records were written and the cap leaves 5400. The period stands behind the whole
        // 70006 bytes, so counting it proves that the true size was used to step over the block.
        EXPECT_EQ(loaded.session->number_seconds, 5400);
        EXPECT_EQ(loaded.session->number_periods, 1);
    }
    // Below 108 a stored size that alone implies more minutes than the estimate (60006 bytes is
    // 100 minutes, the file holds 50) was repaired to 60006 - 65536; its stored size is right.
    SumBuilder sum(header(106, 5));
    sum.add(SUM_DATA, 0, synth::sum::data_payload(synth::sum::Records(6000, {1, 2, 3, 4, 5})));
    sum.add(SUM_PERCENT, 0, synth::sum::data_payload(synth::sum::Records(3000, {1, 2, 3, 4, 5})));
    sum.add(SUM_PERIOD, 10, period(106, 20, 5));
    const std::string bytes = sum.bytes();
    // The file holds 60006 bytes of DATA and 30006 of PERCENT, 90012 in all, and with the header
    // and the period 90012 / 1800 still gives 50 minutes.
    ASSERT_EQ(minutes_estimate(bytes, 5), 50u);
    const SumLoad loaded = load(bytes);
    ASSERT_TRUE(loaded.session) << loaded.error;
    EXPECT_EQ(loaded.session->number_seconds, 5400);
    EXPECT_EQ(loaded.session->pct[0].records(), 3000u);
}

// An uncut session of the same version and length loads in an earlier test, so the failures here
// come only from the damaged or unknown tail.
TEST(SummaryReader, WithoutACleanWalkTheRepairStandsAndFails) {
    synth::sum::SessionSpec plan;
    plan.header.version = 110;
    plan.seconds = 6000;
    const std::string whole = synth::sum::session(plan);
    // Cut inside the last block: no size of the PERCENT block leads to a clean end, so it keeps
    // the repaired 60006 + 65536, which reaches past the end of the file.
    const std::string cut = whole.substr(0, whole.size() - 3);
    const SumLoad loaded = load(cut);
    EXPECT_FALSE(loaded.session);
    EXPECT_EQ(loaded.reason, SumFailure::incomplete_block) << loaded.error;
    // A block of an unknown kind at the end is no clean walk either: the repair stands.
    const std::string unknown = whole + synth::sum::block(110, 50, 0, "xx");
    EXPECT_EQ(load(unknown).reason, SumFailure::incomplete_block);
}

// The look ahead follows 100000 blocks behind the DATA block (a block of an unknown kind at the
// end makes it look), on a stack of its own, and keeps the stored size, which walks no worse.
TEST(SummaryReader, ALongRunOfBlocksBehindAWrappedSizeIsWalkedOnce) {
    SumBuilder sum(header(108, 2));
    sum.add(SUM_DATA, 0, records(0, 3));
    // The payload needs its explicit length because it contains a zero byte. Each block takes 6
    // bytes of header and 2 of payload, so the run adds 800000 bytes and pushes the minutes
    // estimate past 1100 although there are only three seconds of DATA.
    for (int i = 0; i < 100000; ++i)
        sum.add(SUM_ZSCORE, 1, std::string("\x01\x00", 2)); // a kind word, no records
    sum.add(50, 0, "xx");
    const SumLoad loaded = load(sum.bytes());
    ASSERT_TRUE(loaded.session) << loaded.error;
    EXPECT_EQ(loaded.session->number_seconds, 3);
}

TEST(SummaryReader, ReadsASummaryInsideALargerFile) {
    SumBuilder sum(header(114));
    sum.add(SUM_DATA, 0, records(0, 3));
    // The appended all-zero block closes the summary, so the 0xFF bytes behind it are not taken
    // for further blocks. The offset 1000 passed below is the length of the filler in front.
    const std::string inner = sum.bytes() + synth::sum::block_with_size(114, 0, 0, 0, "");
    const std::string file = std::string(1000, 'R') + inner + std::string(500, '\xFF');
    std::istringstream in(file);
    const auto loaded = get_sum_file_fd(in, true, 0, "x.RAW", 1000);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->number_seconds, 3);
}

TEST(SummaryReader, FailuresGiveNoSessionAndTheirMessage) {
    SumBuilder good(header(114));
    good.add(SUM_DATA, 0, records(0, 3));
    const std::string base = good.bytes();
    // The fixed header takes 292 bytes, 0x124 in the messages. The single DATA block has 8 bytes
    // of header and 3 * 2 * 2 = 12 of payload, so base ends at 312, the position reported for
    // blocks appended to it.
    const std::size_t blocks_at = 292;
    auto with_header = [](synth::sum::Header h) {
        return SumBuilder(std::move(h)).add(SUM_DATA, 0, records(0, 3)).bytes();
    };
    // Overwrites two bytes in little-endian order without changing the length, for the version at
    // 4 and the size of the first block. The true size of that block is 20: 21 reaches one byte
    // past the end, and 7 is less than its own 8-byte header.
    auto poke16 = [](std::string bytes, std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    synth::sum::Header no_streams = header(114);
    no_streams.streams = 0;
    synth::sum::Header short_format = header(114, 3);
    short_format.fmtstring = "CC";
    synth::sum::Header no_date = header(114);
    no_date.datecode = 0;

    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"short header", base.substr(0, 291), "*****Error unpacking header x.SUM 0"},
        {"magic", "SUMX" + base.substr(4), "*****Not a SUM file x.SUM"},
        {"version", poke16(base, 4, 107), "*****incorrect format x.SUM"},
        {"short extension", synth::sum::header_bytes(header(118)).substr(0, 292 + 80),
         "*****Error unpacking xtra header x.SUM 0"},
        {"no streams", with_header(no_streams), "*****Error unpacking header x.SUM 0"},
        {"short format string", with_header(short_format), "*****Error unpacking header x.SUM 0"},
        {"day zero", with_header(no_date), "*****Error unpacking header x.SUM 0"},
        {"partial block header", base + "\x10\x00\x00", "*****Partial block header x.SUM 312"},
        {"size past the end", poke16(base, blocks_at, 21),
         "*****Incomplete block read x.SUM 0x124"},
        {"size inside the block header", poke16(base, blocks_at, 7),
         "*****Incomplete block read x.SUM 0x124"},
        {"decode error", base + synth::sum::block(114, SUM_THRESH, 0, "abc"),
         "******* error processing segment x.SUM 312 1"},
        {"no data", SumBuilder(header(114)).add(SUM_MARK, 0, synth::sum::mark_payload("m")).bytes(),
         "data length = 0"},
    };
    for (const Case& c : cases) {
        SumLoad loaded;
        const std::string out = printed([&] { loaded = load(c.bytes, true, 1); });
        EXPECT_FALSE(loaded.session) << c.name;
        EXPECT_EQ(loaded.error, c.message) << c.name;
        EXPECT_NE(out.find(c.message + "\n"), std::string::npos) << c.name << "\n" << out;
        // At level 0 the same failure is only returned and nothing is printed.
        EXPECT_EQ(printed([&] { load(c.bytes); }), "") << c.name;
    }
}

TEST(SummaryReader, OutlineLoadsAsTheWholeLoadWithoutItsRecords) {
    // The PERCENT records of the gaps session have three values, two streams and the total, since
    // its version is 116.
    auto percent = [](int count, int values) {
        return synth::sum::data_payload(synth::sum::Records(static_cast<std::size_t>(count),
                                                            std::vector<std::int16_t>(values, 7)));
    };
    SumBuilder gaps(header(116));
    gaps.add(SUM_DATA, 0, records(0, 100))
        .add(SUM_DATA, 9, "")
        .add(SUM_DATA, 110, records(110, 90))
        .add(SUM_DATA, 150, records(150, 20))
        .add(SUM_PERCENT, 0, percent(50, 3))
        .add(SUM_THRESH, 4, synth::sum::thresh_payload({2500, 3000}));
    SumBuilder two(header(114));
    two.add(SUM_DATA, 0, records(0, 1)).add(SUM_DATA, 5, "").add(SUM_DATA, 1, records(1, 1));
    // Copied before the third second is added, so two stays below the three-second limit and three
    // just reaches it.
    SumBuilder three = two;
    three.add(SUM_DATA, 2, records(2, 1));
    SumBuilder bad_percent(header(114));
    bad_percent.add(SUM_DATA, 0, records(0, 10)).add(SUM_PERCENT, 0, "abc");
    synth::sum::SessionSpec plan;
    plan.seconds = 700;
    plan.periods = {{5, 20}, {30, 20}};
    std::vector<std::string> inputs = {gaps.bytes(),
                                       two.bytes(),
                                       three.bytes(),
                                       bad_percent.bytes(),
                                       synth::sum::session(plan),
                                       synth::sum::session({}),
                                       SumBuilder(header(114)).bytes()};
    for (const auto& entry : std::filesystem::directory_iterator(SUMMARY_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int sessions = 0, failures = 0;
    for (const std::string& bytes : inputs) {
        // Loaded without details so that the averages, which depend on that flag, do not enter the
        // comparison.
        const SumLoad whole = load(bytes, false);
        std::istringstream in(bytes);
        const SumLoad outline = load_sum_outline(in, "x.SUM");
        EXPECT_TRUE(reference::same_outline(whole, outline)) << whole.error << outline.error;
        (whole.session ? sessions : failures) += 1;
    }
    // Guards against a comparison that covers only one outcome. The seven built inputs already
    // give four sessions and three failures; the corpus files add to these counts.
    EXPECT_GT(sessions, 3);
    EXPECT_GT(failures, 2);
    std::istringstream in(gaps.bytes());
    const auto outline = load_sum_outline(in).session;
    ASSERT_TRUE(outline);
    // Trace of the DATA blocks: 100 records, nothing for the empty block, 10 filled and 90 read
    // from 110, then 20 overlapping ones appended, 220 in all. The outline has to count fills and
    // overlaps just as the whole load does.
    EXPECT_EQ(outline->number_seconds, 220);
}

TEST(SummaryReader, HeaderFailuresTellTheirReason) {
    SumBuilder good(header(114)); // two streams, format string "CC"
    good.add(SUM_DATA, 0, records(0, 3));
    const std::string base = good.bytes();
    ASSERT_EQ(load(base).reason, SumFailure::none);
    // Byte offsets into the fixed header, so a case can damage one field and leave the rest valid.
    // A zero at FORMAT_AT + 1 shortens "CC" to one letter for two streams, and 0xFF at STREAMS_AT
    // reads as -1 because the count is signed.
    constexpr std::size_t MAGIC_AT = 0, VERSION_AT = 4, STREAMS_AT = 10, DATECODE_AT = 12,
                          FORMAT_AT = 148;
    auto poke = [](std::string bytes, std::size_t at, const std::string& with) {
        return bytes.replace(at, with.size(), with);
    };
    // Built from a count and a character, since a string made from the literal "\0" would be empty
    // and poke would then change nothing.
    const std::string nul(1, '\0');
    const std::string day_zero = poke(base, DATECODE_AT, std::string(4, '\0'));
    // Four different reasons share this text, so only the reason field tells them apart.
    const std::string unpacking = "*****Error unpacking header x.SUM 0";

    struct Case {
        std::string name;
        std::string bytes;
        SumFailure reason;
        std::string message;
    };
    const Case cases[] = {
        {"short header", base.substr(0, 291), SumFailure::short_header, unpacking},
        {"magic", poke(base, MAGIC_AT + 3, "X"), SumFailure::not_sumd, "*****Not a SUM file x.SUM"},
        {"version 107", poke(base, VERSION_AT, std::string(1, 107)), SumFailure::bad_version,
         "*****incorrect format x.SUM"},
        {"no streams", poke(base, STREAMS_AT, nul), SumFailure::no_streams, unpacking},
        {"negative streams", poke(base, STREAMS_AT, "\xFF"), SumFailure::no_streams, unpacking},
        {"short format string", poke(base, FORMAT_AT + 1, nul), SumFailure::short_format_string,
         unpacking},
        {"day zero", day_zero, SumFailure::bad_date, unpacking},
        // Streams are checked before the format string, and both before the date.
        {"no streams, day zero", poke(day_zero, STREAMS_AT, nul), SumFailure::no_streams,
         unpacking},
        {"short format string, day zero", poke(day_zero, FORMAT_AT + 1, nul),
         SumFailure::short_format_string, unpacking},
    };
    for (const Case& c : cases) {
        const SumLoad loaded = load(c.bytes);
        EXPECT_FALSE(loaded.session) << c.name;
        EXPECT_EQ(loaded.reason, c.reason) << c.name;
        EXPECT_EQ(loaded.error, c.message) << c.name;
    }
}

TEST(SummaryReader, DecodeErrorsReachTheCallerAtLevelThree) {
    SumBuilder sum(header(114));
    sum.add(SUM_DATA, 0, records(0, 3)).add(SUM_SCALE, 0, "abc");
    // The throw is checked inside printed so that what the reader writes at this level is captured
    // and stays out of the test output.
    printed([&] { EXPECT_THROW(load(sum.bytes(), true, 3), DecodeError); });
}

TEST(SummaryReader, LoadsDoNotShareState) {
    SumBuilder with_sites(header(114));
    with_sites.add(SUM_DATA, 0, records(0, 3));
    synth::sum::Period p;
    p.delta_time = 2;
    p.streams = {{0, 0, 0, 0, 0, "Cz"}, {}};
    with_sites.add(SUM_PERIOD, 0, synth::sum::period_payload(114, p));
    // The first load must fail after it has met the site "Cz". If site names outlived a load, "Cz"
    // would show up in the list of the second session, whose only period names no site.
    with_sites.add(SUM_SCALE, 0, "bad"); // fails after the site was seen
    EXPECT_FALSE(load(with_sites.bytes()).session);

    SumBuilder plain(header(108));
    plain.add(SUM_DATA, 0, records(0, 3)).add(SUM_PERIOD, 0, period(108, 2));
    const auto loaded = load(plain.bytes()).session;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sitelist, std::vector<std::string>{"Unknown"});
}

TEST(SummaryReader, OpensFilesByName) {
    testsupport::TempFolder folder;
    const std::string path = folder / "S.SUM";
    testsupport::write_file(path, synth::sum::session({}));
    const auto loaded = get_sum_file(path, false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->fname, path);
    // A default plan has 1800 seconds, half an hour.
    EXPECT_EQ(loaded->number_seconds, 1800);

    const SumLoad missing = load_sum_file(folder / "none.SUM");
    EXPECT_FALSE(missing.session);
    EXPECT_EQ(missing.error, "*****unable to open " + (folder / "none.SUM"));
}

TEST(SummaryReader, EventOrderHelpers) {
    EventSeg early(SUM_MARK), late(SUM_THRESH);
    late.start = 4;
    EXPECT_EQ(evtime_sort(early, late), -1);
    EXPECT_EQ(evtime_sort(late, early), 1);
    EXPECT_EQ(evtime_sort(early, early), 0);
}

TEST(SummaryReader, MakeDataBuildsRowsOfOldSessions) {
    OldSession old;
    old.bands = 2;
    // Both entries carry two values, one for each of the two bands, so raising bands to 3 at the
    // end asks for a value that is not there and must throw.
    old.perlist = {{7, 1, 0, {{0, 1.5}, {0, 2.5}}}, {8, 0, 0, {{0, 3}, {0, 4}}}};
    const auto rows = make_data(old);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<double>{7, 0, 1.5, 2.5, 1.5, 2.5}));
    EXPECT_EQ(rows[1].size(), 2u + 22u);
    EXPECT_EQ(rows[1][1], 1);
    EXPECT_EQ(rows[2], (std::vector<double>{8, 11, 3, 4}));
    // The rows are returned and also kept in the session that was passed in.
    EXPECT_EQ(old.data, rows);
    old.bands = 3;
    EXPECT_THROW(make_data(old), std::out_of_range);
}
