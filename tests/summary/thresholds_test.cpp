// The threshold changes read from the events against the same changes read from a built timeline.
#include "summary/sumcalc.hpp"
#include "summary/sumfile.hpp"

#include "handmade.hpp"
#include "summary_reference.hpp"
#include "synth/sumbuilder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace summary;
using testsupport::event;

namespace {

// The set may be empty, which stands for a threshold event that changes nothing.
EventSeg thresh(int start, std::vector<double> set) {
    EventSeg e(SUM_THRESH);
    e.start = start;
    e.thresh = std::move(set);
    return e;
}

// The text matters: impedance marks can be dropped from a timeline, so they test that a dropped
// event does not disturb the changes around it.
EventSeg mark(int start, const std::string& text) {
    EventSeg e = event(SUM_MARK, start);
    e.markdata = text;
    return e;
}

// The period field is a zero-based index into the session's periods; 0 is the only one that
// session() provides.
EventSeg period(int start, const char* name) {
    EventSeg e = event(SUM_PERIOD, start);
    e.type_name = name;
    e.period = 0;
    return e;
}

// A session of `seconds` seconds of data with the events given, in time order as a load leaves
// them, and one period for the period events to refer to.
SumFile session(int seconds, std::vector<EventSeg> events) {
    Per per;
    per.start = 2;
    per.end = 6;
    per.period_number = 1;
    return testsupport::by_hand(seconds, std::move(events), {per});
}

// Gives nothing when the bytes do not load as a session, which lets the corpus test skip such
// input.
std::optional<SumFile> loaded(const std::string& bytes, bool details) {
    std::istringstream in(bytes);
    return get_sum_file_fd(in, details);
}

} // namespace

// Holds both ways of finding the changes to lists written out by hand, so a mistake they share
// cannot pass as agreement.
TEST(ThresholdChanges, EdgeCasesOfTheTimeline) {
    // The sets differ in their first value only, so a change in one stream has to be noticed.
    const std::vector<double> a = {25.7, 30.0}, b = {40.0, 30.0};
    struct Case {
        const char* what;
        SumFile fobj;
        std::vector<ThreshChange> changes;
    };
    // A change is the last set of its second, provided that set is not empty. With a and then an
    // empty set at second 3, that second gives no change, while the reverse order gives {3, a}.
    // Sets are not compared with the one in force, so an equal set at a later second is listed
    // again, and a set past the end of the data counts too.
    const Case cases[] = {
        {"one set", session(10, {thresh(0, a)}), {{0, a}}},
        {"no events", session(10, {}), {}},
        {"only an empty set", session(10, {thresh(3, {})}), {}},
        {"the second's last set wins, even when empty",
         session(10, {thresh(3, a), thresh(3, {}), thresh(7, b)}),
         {{7, b}}},
        {"an empty set before a set in the same second",
         session(10, {thresh(3, {}), thresh(3, a)}),
         {{3, a}}},
        {"other events in the set's second, then fillers",
         session(12, {thresh(2, a), event(SUM_FREQ, 2), period(2, "BEGIN"), thresh(9, b)}),
         {{2, a}, {9, b}}},
        {"an empty set keeps the one in force",
         session(12, {thresh(0, a), thresh(4, {}), thresh(6, b)}),
         {{0, a}, {6, b}}},
        {"an equal set later is a change of its own",
         session(12, {thresh(2, a), thresh(5, a)}),
         {{2, a}, {5, a}}},
        {"impedance marks dropped around a set",
         session(12, {mark(0, "Impedance check ON"), mark(1, "Impedance check OFF"), thresh(4, a),
                      mark(4, "Impedance check ON"), mark(6, "Impedance check ON"), thresh(8, b)}),
         {{4, a}, {8, b}}},
        {"a set after the data's end", session(5, {thresh(1, a), thresh(8, b)}), {{1, a}, {8, b}}},
        {"the first event late, a period ending",
         session(20, {period(6, "END"), thresh(9, a)}),
         {{9, a}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(threshold_changes(c.fobj), c.changes) << c.what;
        EXPECT_EQ(reference::threshold_changes(c.fobj), c.changes) << c.what;
    }
}

// Runs both methods over sessions that went through the loader, where events have been collapsed
// and periods filled in, and not only over events placed by hand.
TEST(ThresholdChanges, LoadedSessionsAgreeWithTheirTimeline) {
    synth::sum::SumBuilder collapsing;
    // Sixty records cover seconds 0 to 59, so the last threshold set falls on the last second of
    // data. Five values per record go with the five thresholds in each payload.
    collapsing.add(SUM_DATA, 0, synth::sum::data_payload(synth::sum::Records(60, {1, 2, 3, 4, 5})));
    // Within the hold time like events collapse into one at the first one's second.
    for (const auto& [second, hundredths] : std::vector<std::pair<int, std::uint16_t>>{
             {0, 2500}, {4, 2600}, {9, 2700}, {15, 3000}, {15, 3100}, {40, 2000}, {59, 2100}})
        collapsing.add(SUM_THRESH, second,
                       synth::sum::thresh_payload({hundredths, 100, 100, 100, 100}));
    synth::sum::SessionSpec short_one;
    short_one.seconds = 100;
    short_one.periods = {{5, 30}, {50, 40}};
    const std::string sessions[] = {collapsing.bytes(), synth::sum::session({}),
                                    synth::sum::session(short_one)};
    for (const std::string& bytes : sessions)
        for (const bool details : {true, false}) {
            const auto fobj = loaded(bytes, details);
            ASSERT_TRUE(fobj);
            // Two empty lists would also agree, so each session must show at least one change.
            EXPECT_FALSE(threshold_changes(*fobj).empty());
            EXPECT_EQ(threshold_changes(*fobj), reference::threshold_changes(*fobj));
        }
    // Agreement alone would not show that the seconds are right, so they are checked here as well.
    // The sets at 4 and 9 join the one at 0, and the second set at 15 joins the first, which
    // leaves four of the seven.
    const auto fobj = loaded(collapsing.bytes(), true);
    const std::vector<int> seconds = {0, 15, 40, 59};
    std::vector<int> found;
    for (const ThreshChange& change : threshold_changes(*fobj))
        found.push_back(change.second);
    EXPECT_EQ(found, seconds);
}

// Compares the two methods on each corpus file that loads, whatever its contents; no expected
// lists exist for these.
TEST(ThresholdChanges, FuzzCorpusAgreesWithItsTimeline) {
    int sessions = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SUMMARY_CORPUS)) {
        // Binary mode keeps the bytes as stored, where a text mode might translate line ends.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (const bool details : {true, false})
            if (const auto fobj = loaded(bytes, details)) {
                // A file that loads both with and without details counts twice.
                ++sessions;
                EXPECT_EQ(threshold_changes(*fobj), reference::threshold_changes(*fobj))
                    << entry.path();
            }
    }
    // Without this the test would pass on a folder where nothing loads.
    EXPECT_GT(sessions, 0);
}
