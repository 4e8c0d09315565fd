#include "summary/header.hpp"
#include "summary/sumfile.hpp"

#include "synth/sumbuilder.hpp"

#include <gtest/gtest.h>

using namespace summary;
using namespace std::string_literals;

namespace {

synth::sum::Period five_stream_period(std::uint16_t delta_time) {
    synth::sum::Period period;
    period.delta_time = delta_time;
    for (int s = 0; s < 5; ++s)
        period.streams.push_back({1234, 5000, 2550, 4000, 8000, ""});
    return period;
}

PeriodContext context(int version, std::string formatstring = "CCIRI", int lowpass = 2,
                      std::set<std::string>* sites = nullptr) {
    return PeriodContext{5, lowpass, version, std::move(formatstring), sites};
}

} // namespace

TEST(SummaryRecords, StartAtTheirDefaults) {
    const EventSeg thresh(SUM_THRESH);
    EXPECT_EQ(thresh.type_name, "THRESH ");
    EXPECT_TRUE(thresh.thresh.empty());
    EXPECT_EQ(EventSeg(SUM_PERIPH).type_name, "PERIPH");
    EXPECT_EQ(DataSeg().type, -1);
    Per first, second;
    first.sitelist.push_back("Cz");
    EXPECT_EQ(second.sitelist, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(SumFile().multiplier[19], 1.0);
}

TEST(SummaryLayout, BlockHeadsOfBothForms) {
    struct Case {
        int version;
        std::string raw;
        BlockHead head;
    };
    const Case cases[] = {
        {110, "\x34\x12\x07\x00\x2c\x01"s, {0x1234, SUM_PERIOD, 300}},
        {104, "\xff\xff\x09\x01\xff\xff"s, {65535, SUM_MISC, 65535}},
        {114, "\x78\x56\x34\x12\x07\x00\x2c\x01"s, {0x12345678, SUM_PERIOD, 300}},
        {118, "\xff\xff\xff\xff\x00\x00\x00\x00"s, {0xFFFFFFFF, SUM_DATA, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.raw.size(), block_header_length(c.version)) << c.version;
        const BlockHead head = unpack_block_head(c.raw, c.version);
        EXPECT_EQ(head.size, c.head.size) << c.version;
        EXPECT_EQ(head.kind, c.head.kind) << c.version;
        EXPECT_EQ(head.timestamp, c.head.timestamp) << c.version;
    }
}

TEST(SummaryText, NonullCleansFixedFields) {
    const std::pair<std::string, std::string> cases[] = {
        {"Cz\0\0\0"s, "Cz"}, {"  a b\0 \t"s, "a b"}, {"\0\0\0"s, ""},
        {"\xC4ger\0"s, ""},  {"\x7Fx"s, "\x7Fx"},    {""s, ""},
    };
    for (const auto& [field, cleaned] : cases)
        EXPECT_EQ(nonull(field), cleaned) << field;
}

TEST(SummaryDecoders, ScaleThresholdsBandsAndScales) {
    EXPECT_EQ(thresh_part(synth::sum::thresh_payload({2550, 0}), 7, 2).thresh,
              (std::vector<double>{25.5, 0.0}));
    const EventSeg freq = freq_part(synth::sum::freq_payload({{4000, 8000}}), 3, 1);
    EXPECT_EQ(freq.freq, (std::vector<std::pair<double, double>>{{4.0, 8.0}}));
    EXPECT_EQ(freq.start, 3);
    EXPECT_EQ(scale_part(synth::sum::scale_payload({-150, 150, 99, -32768}), 0, 4).scale,
              (std::vector<int>{-1, 1, 0, -327}));
}

// The summary's hundredths are divided by 100, a double of its own for 8,780 of the 16-bit
// values: stored 35 is 0.34999999999999998 that way, 0.35000000000000003 times 0.01.
TEST(SummaryDecoders, HundredthsAreTheStoredValueDividedByAHundred) {
    const std::vector<double> thresh = thresh_part(synth::sum::thresh_payload({35}), 0, 1).thresh;
    ASSERT_EQ(thresh.size(), 1u);
    EXPECT_EQ(thresh[0], 0.34999999999999998);
    EXPECT_NE(thresh[0], 35 * 0.01);
}

TEST(SummaryDecoders, ExactLengthPayloadsRejectAnyOtherLength) {
    const std::string four_bytes(4, '\0');
    EXPECT_THROW(thresh_part(four_bytes, 0, 3), DecodeError);
    EXPECT_THROW(freq_part(four_bytes, 0, 2), DecodeError);
    EXPECT_THROW(scale_part(four_bytes + "x", 0, 2), DecodeError);
    EXPECT_THROW(site_part(std::string(27, '\0'), 0, 1), DecodeError);
    EXPECT_THROW(mode_part(std::string(35, '\0'), 0), DecodeError);
    EXPECT_THROW(mark_part("\x01"s, 0), DecodeError);
    EXPECT_THROW(misc_part(synth::sum::misc_payload(3, 0, "")), DecodeError);
}

TEST(SummaryDecoders, PeriodLengthIsExactPerForm) {
    struct Case {
        int version;
        std::size_t length;
    };
    for (const Case c : {Case{110, 222}, Case{118, 222}, Case{108, 116}, Case{104, 116}}) {
        const std::string payload = synth::sum::period_payload(c.version, five_stream_period(60));
        ASSERT_EQ(payload.size(), c.length);
        EXPECT_TRUE(period_part(payload, 0, context(c.version)).has_value()) << c.version;
        EXPECT_THROW(period_part(payload + "x", 0, context(c.version)), DecodeError);
        EXPECT_THROW(period_part(payload.substr(1), 0, context(c.version)), DecodeError);
    }
}

TEST(SummaryDecoders, PeriodValuesAndBandTexts) {
    synth::sum::Period stored = five_stream_period(60);
    stored.overall_reward = 77;
    stored.gameused = "Maze";
    stored.xdata[0] = 150;  // ampl / 100
    stored.xdata[3] = 4500; // low edge / 1000
    stored.streams[3].low = 4000;
    stored.streams[3].high = 7500;
    const auto per = period_part(synth::sum::period_payload(110, stored), 100, context(110));
    ASSERT_TRUE(per);
    EXPECT_EQ(per->start, 100);
    EXPECT_EQ(per->end, 159);
    EXPECT_EQ(per->delta_time, 60);
    EXPECT_EQ(per->overall_reward, 77);
    EXPECT_EQ(per->gameused, "Maze");
    ASSERT_EQ(per->xdata.size(), 4u);
    EXPECT_EQ(per->xdata[0][0], 1.5);
    EXPECT_EQ(per->xdata[0][3], 4.5);
    EXPECT_EQ(per->ampl[0], 12.34);
    EXPECT_EQ(per->percent[0], 50.0);
    EXPECT_EQ(per->thresh[0], 25.5);
    EXPECT_EQ(per->freqtext[2], "   4- 8");       // 'I'
    EXPECT_EQ(per->freqtext[3], " 4.000- 7.500"); // 'R'

    const auto old = period_part(synth::sum::period_payload(108, stored), 0, context(108));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->overall_reward, 0);
    EXPECT_TRUE(old->gameused.empty());
    EXPECT_TRUE(old->xdata.empty());
    EXPECT_EQ(old->ampl[4], 12.34);
}

TEST(SummaryDecoders, PeriodLeadingWordAbove128IsNoPeriod) {
    synth::sum::Period stored = five_stream_period(60);
    stored.lead = 128;
    EXPECT_TRUE(period_part(synth::sum::period_payload(110, stored), 0, context(110)));
    stored.lead = 129;
    EXPECT_FALSE(period_part(synth::sum::period_payload(110, stored), 0, context(110)));
}

TEST(SummaryDecoders, PeriodNeedsAFormatLetterPerStream) {
    const std::string payload = synth::sum::period_payload(110, five_stream_period(60));
    EXPECT_THROW(period_part(payload, 0, context(110, "CCIR")), DecodeError);
}

TEST(SummaryDecoders, PeriodSiteNamesFollowTheSiteRules) {
    synth::sum::Period stored = five_stream_period(60);
    stored.streams[0].site = "eCz";    // lower-case 'e': empty
    stored.streams[1].site = "EOG";    // upper-case 'E': kept
    stored.streams[2].site = "\xB0Pz"; // first byte above 127: empty
    stored.streams[3].site = "O1";     // beyond the site-bearing channels: not read
    std::set<std::string> all;
    auto per =
        period_part(synth::sum::period_payload(110, stored), 0, context(110, "CCIRI", 3, &all));
    ASSERT_TRUE(per);
    EXPECT_EQ(per->sitelist, std::vector<std::string>{"EOG"});
    EXPECT_EQ(all, std::set<std::string>{"EOG"});

    stored.streams[0].site = "Cz";
    per = period_part(synth::sum::period_payload(110, stored), 0, context(110, "CCIRI", 3, &all));
    EXPECT_EQ(per->sitelist, (std::vector<std::string>{"Cz", "EOG"}));
    EXPECT_EQ(all, (std::set<std::string>{"Cz", "EOG"}));
}

TEST(SummaryDecoders, SiteBlockGivesSitesAndAlwaysAMode) {
    SiteParts parts = site_part(synth::sum::site_payload("TBR", {"Cz", "eX", "E1"}), 9, 3);
    ASSERT_TRUE(parts.site);
    EXPECT_EQ(parts.site->sites, (std::vector<std::string>{"Cz", "E1"}));
    EXPECT_EQ(parts.site->start, 9);
    EXPECT_EQ(parts.mode.type, SUM_MODE);
    EXPECT_EQ(parts.mode.feedbackmode, "TBR");
    EXPECT_TRUE(parts.mode.reward_directions.empty());

    parts = site_part(synth::sum::site_payload("SMR", {"e", ""}), 0, 2);
    EXPECT_FALSE(parts.site);
    EXPECT_EQ(parts.mode.feedbackmode, "SMR");
}

TEST(SummaryDecoders, ModeAndMark) {
    const EventSeg mode = mode_part(
        synth::sum::mode_payload("TBR", {1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, -3}), 2);
    EXPECT_EQ(mode.feedbackmode, "TBR");
    EXPECT_EQ(mode.reward_directions.size(), 16u);
    EXPECT_EQ(mode.reward_directions[1], -1);
    EXPECT_EQ(mode.reward_directions[15], -3);

    EXPECT_EQ(mark_part(synth::sum::mark_payload("  Impedance check ON\0"s), 0).markdata,
              "Impedance check ON");
    EXPECT_EQ(mark_part(synth::sum::mark_payload("") + "junk", 0).markdata, "");
    // The length counts the text's bytes: the rest of the payload is not text.
    EXPECT_EQ(mark_part("\x02\x00"s + "abcd", 0).markdata, "ab");
}

TEST(SummaryDecoders, DataRecordsAreCappedAndWhole) {
    synth::sum::Records records(5401, std::vector<std::int16_t>{1, -2});
    records.back() = {7, 7};
    const DataSeg run = data_part(synth::sum::data_payload(records), 20, 2);
    EXPECT_EQ(run.records(), 5400u);
    EXPECT_EQ(run.start, 20);
    EXPECT_EQ(run.end, 20 + 5399);
    EXPECT_EQ(run.type, SUM_DATA);
    EXPECT_EQ(run.record(5399)[1], -2);
    EXPECT_THROW(data_part(synth::sum::data_payload(records) + "x", 0, 2), DecodeError);
    EXPECT_EQ(data_part("", 5, 2).records(), 0u);
}

TEST(SummaryDecoders, ZscoreLayoutsFollowKindBitsAndVersion) {
    struct Case {
        std::int16_t kind;
        int version;
        std::size_t values;
    };
    const Case cases[] = {
        {4, 116, 90}, {5, 116, 30},  {6, 116, 300}, {7, 116, 180}, {0, 116, 76},
        {1, 116, 24}, {2, 116, 248}, {3, 116, 144}, {0, 118, 90},  {3, 118, 180},
    };
    for (const Case c : cases) {
        const synth::sum::Records records(2, std::vector<std::int16_t>(c.values, 1));
        const ZscoreParts parts =
            zscore_part(synth::sum::zscore_payload(c.kind, records), 4, c.version);
        ASSERT_TRUE(parts.run) << c.kind << " " << c.version;
        EXPECT_EQ(static_cast<std::size_t>(parts.run->width), c.values);
        EXPECT_EQ(parts.run->records(), 2u);
        EXPECT_EQ(parts.run->end, 5);
        EXPECT_EQ(parts.run->kindcode, c.kind);
        EXPECT_EQ(parts.kind, c.kind);
        EXPECT_THROW(zscore_part(synth::sum::zscore_payload(c.kind, records) + "xy", 0, c.version),
                     DecodeError);
    }
}

TEST(SummaryDecoders, ZscoreDropsRecordsWithZeroLeadingValues) {
    std::vector<std::int16_t> quiet(30, 0);
    quiet[20] = 9; // beyond the first twenty values: still dropped
    std::vector<std::int16_t> live(30, 0);
    live[19] = -1;
    ZscoreParts parts = zscore_part(synth::sum::zscore_payload(5, {quiet, live, quiet}), 10, 116);
    ASSERT_TRUE(parts.run);
    EXPECT_EQ(parts.run->records(), 1u);
    EXPECT_EQ(parts.run->start, 10);
    EXPECT_EQ(parts.run->end, 10);
    EXPECT_EQ(parts.run->record(0)[19], -1);

    parts = zscore_part(synth::sum::zscore_payload(5, {quiet}), 0, 116);
    EXPECT_FALSE(parts.run);
    EXPECT_EQ(parts.kind, 0);
}

TEST(SummaryDecoders, MiscRecordKeepsItsData) {
    const MiscRecord record = misc_part(synth::sum::misc_payload(12, 70000, "{x}"));
    EXPECT_EQ(record.action, 12);
    EXPECT_EQ(record.time, 70000u);
    EXPECT_EQ(record.data, "{x}");
}
