// Every command prints JSON in one style: two-space indents, keys in a fixed order, a final line
// feed; --compact puts the same JSON on one line.
#include "run_program.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/zipwriter.hpp"
#include "tempfolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testsupport::run_program;

namespace {

// Gives the keys in the order they were printed. This depends on the ordered_json alias above: the
// plain nlohmann::json sorts its keys, and a changed order would go unseen.
std::vector<std::string> keys_of(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

} // namespace

// Checks the style by a round trip: the output is parsed, written again by the library, and must
// match byte for byte. Spacing, key order and the final line feed are thus all covered without a
// stored copy of the output.
TEST(TamrelAvgJson, OneStyleForEveryCommand) {
    testsupport::TempFolder suite;
    ASSERT_EQ(run_program(TAMREL_DEMO, {suite.path().string()}).status, 0);
    const std::string session = suite / "Clients/C1001/TBR/S001";
    const std::string archive = suite / "Archives/CL1.zip";
    // An archive with a recording in it is made here because the keys are taken from the first
    // element of a listing, and at(0) throws on an empty one.
    synth::write_zip(archive, {{"CL1/client.", "x"},
                               {"CL1/P/A.RAW", *testsupport::read_file(session + ".RAW")}});
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> keys; // of the object, or of an array's first element
    };
    // The second sum-info row reads a RAW file on purpose: a failure has to be printed as JSON in
    // the same style.
    const Case cases[] = {
        {{"raw-info", session + ".RAW"},
         {"fields", "rawdate", "rawcb", "stream_counts", "channel_counts"}},
        {{"sum-info", session + ".SUM"},
         {"version", "datestring", "timestring", "simpledate", "formatstring", "number_seconds",
          "number_periods", "number_streams", "per", "events", "sumdate"}},
        {{"sum-info", session + ".RAW"}, {"error", "sumdate"}},
        {{"list", suite / "Clients/C1001"}, {"group", "label", "path", "offset"}},
        {{"list", "--archive", archive}, {"group", "label", "path", "offset"}},
        {{"clients", suite / "Clients"}, {"C1001", "C1002", "C1003"}},
        {{"stats", session + ".SUM"}, {"file", "number_streams", "periods", "pooled_sd"}},
        {{"trend", session + ".RAW", suite / "Clients/C1001/TBR/S002.RAW",
          suite / "Clients/C1001/TBR/S003.RAW"},
         {"threshold", "sessions", "trend", "sessions_compared", "first_mean", "last_mean",
          "change_percent", "sentence", "left_out"}},
    };
    for (const Case& c : cases) {
        const std::string name = c.args[0] + " " + c.args[1];
        const auto indented = run_program(TAMREL_AVG, c.args);
        std::vector<std::string> compact_args = c.args;
        compact_args.push_back("--compact");
        const auto compact = run_program(TAMREL_AVG, compact_args);
        // The two runs are compared with each other and not with 0, since the row with the error
        // object fails in both forms.
        EXPECT_EQ(indented.status, compact.status) << name;
        const json value = json::parse(indented.output);
        EXPECT_EQ(indented.output, value.dump(2) + "\n") << name;
        EXPECT_EQ(compact.output, value.dump() + "\n") << name;
        EXPECT_EQ(keys_of(value.is_array() ? value.at(0) : value), c.keys) << name;
    }
}
