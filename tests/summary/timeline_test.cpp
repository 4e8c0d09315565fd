/*
 * Checks how a session's events are expanded into a timeline of records for each second. Sessions
 * are either put together by hand or built as bytes and read back through the loader, then handed
 * to make_all_events. It walks the seconds in order with a running state: each accepted event
 * updates the state and stores a record of it, and a second without events gets a filler that
 * repeats it. The tests therefore look at what is carried forward as well as at the events
 * themselves. Building also writes to the session, as the periods receive their eyes value.
 */
#include "summary/sumcalc.hpp"

#include "handmade.hpp"

#include "synth/sumbuilder.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace summary;
using synth::sum::SumBuilder;
using testsupport::by_hand;
using testsupport::event;

namespace {

// The version and the stream count have to match the period payload and the two-value records
// built below.
synth::sum::Header two_streams() {
    synth::sum::Header h;
    h.version = 116;
    h.streams = 2;
    h.lowpass = 1;
    h.fmtstring = "CC";
    return h;
}

SumBuilder with_data(int seconds) {
    SumBuilder sum(two_streams());
    sum.add(SUM_DATA, 0, synth::sum::data_payload(synth::sum::Records(seconds, {1, 2})));
    return sum;
}

// Goes through the real loader, so these tests see events as a load leaves them. It throws because
// the fatal assertions of GoogleTest cannot be used in a function that returns a value.
SumFile loaded(const SumBuilder& sum) {
    std::istringstream in(sum.bytes());
    auto session = get_sum_file_fd(in);
    if (!session)
        throw std::runtime_error("fixture does not load");
    return std::move(*session);
}

// Only the time matters to the tests; the streams are resized to agree with the header.
std::string period(std::uint16_t delta_time) {
    synth::sum::Period p;
    p.delta_time = delta_time;
    p.streams.resize(2);
    return synth::sum::period_payload(116, p);
}

// Collects the marks that made it into the timeline, in time order. Fillers can keep the type of
// the event before them, so newevent is needed to count a mark once.
std::vector<std::string> accepted_marks(const Timeline& timeline) {
    std::vector<std::string> marks;
    for (const auto& [second, records] : timeline.seconds)
        for (const Events& record : records)
            if (record.newevent && record.type == SUM_MARK)
                marks.push_back(*record.Marks);
    return marks;
}

} // namespace

// Follows one session through events at seconds 0, 5 and 15, checking both the records made by
// events and the fillers between them.
TEST(SummaryTimeline, ThresholdsAndPeriodsSecondBySecond) {
    Per per;
    per.start = 5;
    per.end = 15;
    per.period_number = 1;
    EventSeg freq = event(SUM_FREQ, 0);
    freq.freq = {{4.0, 8.0}, {15.0, 18.0}};
    EventSeg thresh = event(SUM_THRESH, 0);
    thresh.thresh = {25.7, 30.0};
    EventSeg begin = event(SUM_PERIOD, 5);
    begin.type_name = "BEGIN";
    begin.period = 0;
    EventSeg end = event(SUM_PERIOD, 15);
    end.type_name = "END";
    end.period = 0;
    SumFile fobj = by_hand(20, {freq, thresh, begin, end}, {per});
    const Timeline timeline = make_all_events(fobj);
    const auto& seconds = timeline.seconds;

    ASSERT_EQ(seconds.size(), 20u);
    EXPECT_EQ(seconds.begin()->first, 0);
    EXPECT_EQ(seconds.rbegin()->first, 19);
    const std::vector<double> thresholds = {25.7, 30.0};
    // Two events in one second give two records, in event order.
    ASSERT_EQ(seconds.at(0).size(), 2u);
    EXPECT_EQ(seconds.at(0)[0].type, SUM_FREQ);
    // A record shows the state at its own event: the frequency record comes before the thresholds
    // are known, while the threshold record after it already carries the frequencies.
    EXPECT_FALSE(seconds.at(0)[0].Thresh);
    EXPECT_EQ(seconds.at(0)[0].newevent, 1);
    EXPECT_EQ(seconds.at(0)[1].type, SUM_THRESH);
    EXPECT_EQ(*seconds.at(0)[1].Thresh, thresholds);
    EXPECT_EQ(seconds.at(0)[1].Freq->at(1).second, 18.0);
    for (int s = 1; s <= 4; ++s) {
        ASSERT_EQ(seconds.at(s).size(), 1u);
        // These fillers keep the type of the last event, and only newevent tells them from the
        // event itself.
        EXPECT_EQ(seconds.at(s)[0].type, SUM_THRESH) << s;
        EXPECT_EQ(seconds.at(s)[0].newevent, 0);
    }
    ASSERT_EQ(seconds.at(5).size(), 1u);
    EXPECT_EQ(seconds.at(5)[0].type, SUM_PERIOD);
    // Period is the number of the running period, counted from 1, while period is the index the
    // event refers to, counted from 0.
    EXPECT_EQ(seconds.at(5)[0].Period, 1);
    EXPECT_EQ(seconds.at(5)[0].period, 0u);
    EXPECT_EQ(seconds.at(5)[0].type_name, (Labels{"BEGIN", "BEGIN", "BEGIN", "BEGIN"}));
    for (int s = 6; s <= 14; ++s) {
        // After a period event the fillers lose both type and index, but the period number stays
        // until the period ends.
        EXPECT_FALSE(seconds.at(s)[0].type) << s;
        EXPECT_EQ(seconds.at(s)[0].Period, 1) << s;
        EXPECT_FALSE(seconds.at(s)[0].period);
    }
    EXPECT_EQ(seconds.at(15)[0].type, SUM_PERIOD);
    // The end clears the running number, though its record still tells which period ended.
    EXPECT_EQ(seconds.at(15)[0].Period, 0);
    EXPECT_EQ(seconds.at(15)[0].period, 0u);
    // No mode event came before, so the eyes value stays 0.
    EXPECT_EQ(fobj.per[0].eyes, 0);
    for (int s = 16; s <= 19; ++s) {
        EXPECT_FALSE(seconds.at(s)[0].type) << s;
        EXPECT_EQ(seconds.at(s)[0].Period, 0) << s;
    }
    // The thresholds set at second 0 hold through the period events up to the last second.
    for (int s = 1; s <= 19; ++s)
        EXPECT_EQ(*seconds.at(s).back().Thresh, thresholds) << s;
    EXPECT_EQ(*timeline.state.eThresh, thresholds);
}

// The timeline runs from the first event to the later of the last event and the end of the data.
TEST(SummaryTimeline, StartsAtTheFirstEventAndReachesPastTheData) {
    SumBuilder sum = with_data(5);
    sum.add(SUM_THRESH, 3, synth::sum::thresh_payload({100, 200}));
    sum.add(SUM_MARK, 8, synth::sum::mark_payload("late"));
    SumFile fobj = loaded(sum);
    const auto seconds = make_all_events(fobj).seconds;
    // The data covers seconds 0 to 4 and the events lie at 3 and 8, which gives seconds 3 to 8.
    // Nothing is made for 0 to 2.
    ASSERT_EQ(seconds.size(), 6u);
    EXPECT_EQ(seconds.begin()->first, 3);
    EXPECT_EQ(seconds.rbegin()->first, 8);
    EXPECT_EQ(*seconds.at(8)[0].Marks, "late");

    // Data without events gives no timeline at all.
    SumFile quiet = loaded(with_data(5));
    EXPECT_TRUE(make_all_events(quiet).seconds.empty());
}

// Repeated impedance marks are thinned out, while marks with other text stay even when they
// repeat.
TEST(SummaryTimeline, ImpedanceMarksPairUp) {
    struct Case {
        std::vector<std::string> marks;
        std::vector<std::string> accepted;
    };
    // ON, ON, OFF, OFF, ON comes out as ON, OFF, ON. An ON that is the only mark is kept, but one
    // that follows two other marks is dropped. The text without ON or OFF is thinned as well.
    const Case cases[] = {
        {{"Impedance check ON"}, {"Impedance check ON"}},
        {{"Impedance check OFF", "Impedance check OFF", "Impedance check ON"},
         {"Impedance check OFF", "Impedance check ON"}},
        {{"Impedance check ON", "Impedance check ON", "Impedance check OFF", "Impedance check OFF",
          "Impedance check ON"},
         {"Impedance check ON", "Impedance check OFF", "Impedance check ON"}},
        {{"Eyes closed", "Eyes closed", "Impedance check ON", "note"},
         {"Eyes closed", "Eyes closed", "note"}},
        {{"Impedance check", "Impedance check"}, {"Impedance check"}},
    };
    for (const Case& c : cases) {
        SumBuilder sum = with_data(3);
        int second = 0;
        // Each mark gets a second of its own, so five marks reach past the three seconds of data.
        for (const auto& mark : c.marks)
            sum.add(SUM_MARK, second++, synth::sum::mark_payload(mark));
        SumFile fobj = loaded(sum);
        // The number of marks identifies the case in a failure, as no two cases have the same
        // number.
        EXPECT_EQ(accepted_marks(make_all_events(fobj)), c.accepted) << c.marks.size();
    }
}

// The fillers before an event are made even if that event is then dropped, so the timeline can end
// one second short of the last event.
TEST(SummaryTimeline, DroppedMarkAtTheEndAddsNoSecond) {
    SumBuilder sum = with_data(3);
    sum.add(SUM_MARK, 0, synth::sum::mark_payload("Impedance check ON"));
    sum.add(SUM_MARK, 4, synth::sum::mark_payload("Impedance check ON"));
    SumFile fobj = loaded(sum);
    const auto seconds = make_all_events(fobj).seconds;
    EXPECT_EQ(seconds.size(), 4u); // seconds 0 to 3 lead up to the mark
    EXPECT_FALSE(seconds.count(4));
}

// A site block also gives a record of mode type, but without directions of its own, so it must not
// wipe out the eyes value and directions set by the mode block before it.
TEST(SummaryTimeline, ModeDirectionsSetEyesOnlyFromModeBlocks) {
    SumBuilder sum = with_data(40);
    sum.add(
        SUM_MODE, 0,
        synth::sum::mode_payload("TBR", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2}));
    sum.add(SUM_SITE, 20, synth::sum::site_payload("SMR", {"Cz"}));
    sum.add(SUM_PERIOD, 25, period(5));
    SumFile fobj = loaded(sum);
    const Timeline timeline = make_all_events(fobj);
    // The site event's record is the last one of its second.
    const Events& site_mode = timeline.seconds.at(20).back();
    EXPECT_EQ(site_mode.type, SUM_MODE);
    EXPECT_EQ(site_mode.Mode->first, "SMR");
    EXPECT_TRUE(site_mode.Mode->second.empty());
    EXPECT_EQ(site_mode.Eyes, 2);
    // The first fourteen of the sixteen values are kept as directions, and they are still in force
    // twenty seconds later.
    EXPECT_EQ(site_mode.RDirs->size(), 14u);
    EXPECT_EQ(site_mode.RDirs->back(), 14);
    EXPECT_EQ(*site_mode.Sites, std::vector<std::string>{"Cz"});
    // The period takes the eyes value from the running state, which is why building changes the
    // session.
    EXPECT_EQ(fobj.per[0].eyes, 2);
    EXPECT_EQ(timeline.state.eEyes, 2);
}

// Builds two timelines in a row, the first leaving thresholds and an impedance mark behind, to
// show that the second build starts without them.
TEST(SummaryTimeline, BuildsStartFromACleanState) {
    SumBuilder first = with_data(3);
    first.add(SUM_THRESH, 0, synth::sum::thresh_payload({100, 200}));
    first.add(SUM_MARK, 1, synth::sum::mark_payload("Impedance check OFF"));
    SumFile a = loaded(first);
    EXPECT_TRUE(make_all_events(a).state.eThresh);

    SumBuilder second = with_data(3);
    second.add(SUM_MARK, 0, synth::sum::mark_payload("Impedance check OFF"));
    second.add(SUM_MARK, 1, synth::sum::mark_payload("Impedance check OFF"));
    SumFile b = loaded(second);
    const Timeline timeline = make_all_events(b);
    EXPECT_FALSE(timeline.state.eThresh);
    EXPECT_FALSE(timeline.seconds.at(2)[0].Thresh);
    // The first OFF of this build is dropped whatever an earlier build saw.
    EXPECT_EQ(accepted_marks(timeline), std::vector<std::string>{"Impedance check OFF"});
}

// The four label slots are not written alike. Frequencies fill all four, thresholds then overwrite
// the first and third, and the scale the first two, so the final state mixes three labels. Each
// label is padded to seven characters.
TEST(SummaryTimeline, ThresholdAndScaleWriteTheirLabelSlots) {
    SumFile fobj = by_hand(3, {event(SUM_FREQ, 0), event(SUM_THRESH, 0), event(SUM_SCALE, 0)});
    const Timeline timeline = make_all_events(fobj);
    EXPECT_EQ(timeline.seconds.at(0)[1].type_name,
              (Labels{"THRESH ", "FREQ   ", "THRESH ", "FREQ   "}));
    EXPECT_EQ(timeline.state.etypename, (Labels{"SCALE  ", "SCALE  ", "THRESH ", "FREQ   "}));
}

// Checks the exact text of the state dump and which fields a clean resets.
TEST(SummaryTimeline, ShowsAndCleansTheRunningState) {
    RunningState state;
    state.eThresh = std::make_shared<const std::vector<double>>(std::vector<double>{25.5, 30.0});
    state.eMode = std::make_shared<const ModeValue>("TBR", std::vector<int>{});
    state.ePeriod = 3;
    state.eInFeedback = 1;
    std::ostringstream all;
    dbg_show(state, all);
    EXPECT_NE(all.str().find("eThresh= [25.5, 30.0]\n"), std::string::npos) << all.str();
    // An empty list of directions prints as None, just like a missing value.
    EXPECT_NE(all.str().find("eMode= ('TBR', None)\n"), std::string::npos);
    EXPECT_NE(all.str().find("etype None\n"), std::string::npos);
    EXPECT_NE(all.str().find("etypename= ['', '', '', '']\n"), std::string::npos);
    std::ostringstream some;
    // The set only selects fields. The output keeps the dump's own order, and the printed label
    // may be spelled differently from the name that selects it.
    dbg_show(state, some, std::set<std::string>{"ePeriod", "eRDirs"});
    EXPECT_EQ(some.str(), "eRdirs= None\nePeriod= 3\n");

    state.clean();
    EXPECT_FALSE(state.eThresh);
    EXPECT_EQ(state.ePeriod, 0);
    // The feedback flag survives a clean, unlike the thresholds and the period.
    EXPECT_EQ(state.eInFeedback, 1);
}
