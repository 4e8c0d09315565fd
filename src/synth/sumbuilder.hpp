// Writes summary files of every accepted version, block by block, for tests, fuzz seeds,
// benchmarks and demo sessions. Everything is built in memory as bytes; broken variants are made
// by appending raw bytes or giving a block a stored size of one's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace synth::sum {

// The 292-byte header and, from version 118, its 81-byte extension.
struct Header {
    std::string magic = "SUMD";
    std::uint16_t version = 118;
    std::string kind = "TBR1"; // protocol code
    std::int8_t streams = 5;
    std::int8_t lowpass = 2;
    std::uint32_t datecode = 735399; // 2014-06-15
    std::uint32_t timecode = 43200;  // 12:00
    std::string fmtstring = "CCIRI";
    std::string gameid = "Space race";
    std::int8_t lcode = 0;
    std::string cid = "C0042";
    std::string cfull = "Test Client";
    std::uint8_t number_periph = 1;
    std::array<float, 20> multiplier = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

std::string header_bytes(const Header& header);

using Records = std::vector<std::vector<std::int16_t>>;

// Payloads, in the units stored: hundredths for thresholds and scales, thousandths of a hertz
// for band edges.
std::string data_payload(const Records& records);
std::string thresh_payload(const std::vector<std::uint16_t>& hundredths);
std::string freq_payload(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& millihertz);
std::string scale_payload(const std::vector<std::int16_t>& hundredths);
std::string site_payload(const std::string& mode, const std::vector<std::string>& sites);
std::string mode_payload(const std::string& mode, const std::array<std::int8_t, 16>& directions);
std::string mark_payload(const std::string& text);
std::string zscore_payload(std::int16_t kind, const Records& records);
std::string misc_payload(std::uint16_t action, std::uint32_t time, const std::string& data);

struct PeriodStream {
    std::uint16_t ampl = 0, percent = 0, thresh = 0; // hundredths
    std::uint16_t low = 0, high = 0;                 // thousandths of a hertz
    std::string site;
};
struct Period {
    std::uint16_t lead = 0; // above 128 the period is not one
    std::uint16_t delta_time = 0;
    std::uint16_t delta_score = 0;
    std::uint16_t overall_reward = 0;      // long form (110 and later) only
    std::string gameused;                  // long form only
    std::array<std::uint16_t, 20> xdata{}; // long form only
    std::vector<PeriodStream> streams;
};
// The short form below version 110, the long form from 110.
std::string period_payload(int version, const Period& period);

// One block in the header form of `version`. Below 114 the 16-bit size keeps only the low 16
// bits of a longer block's size, as the suite's own files do.
std::string block(int version, int kind, std::uint16_t timestamp, const std::string& payload);
// A block whose stored size is `size`, whatever its payload's length.
std::string block_with_size(int version, std::uint32_t size, int kind, std::uint16_t timestamp,
                            const std::string& payload);

// A summary file assembled block by block.
class SumBuilder {
  public:
    explicit SumBuilder(Header header = {}) : header(std::move(header)) {}

    SumBuilder& add(int kind, int timestamp, const std::string& payload);
    // Bytes appended as they are (broken blocks, padding).
    SumBuilder& raw(const std::string& bytes);
    std::string bytes() const;

    Header header;

  private:
    std::string blocks_;
};

// A complete, plausible session of `seconds` seconds: bands, thresholds, scales, sites and mode
// at second 0, DATA, PERCENT, AVERAGE and PERIPH records in blocks of 600 seconds, a z-score
// block, a mark, a misc block and the periods (start, length in seconds).
struct SessionSpec {
    Header header;
    int seconds = 1800;
    std::vector<std::pair<int, int>> periods = {{10, 300}, {320, 300}, {640, 300}};
};
std::string session(const SessionSpec& plan);

// The stored DATA value of stream `stream` at `second` in session(): hundredths of a microvolt.
std::int16_t session_value(int second, int stream);

} // namespace synth::sum
