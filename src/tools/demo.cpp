// tamrel-demo DIR [--seed N]: writes a complete demo suite under DIR: the paths file, a client
// data folder with a few clients and their sessions (raw recordings with amplitude streams and
// matching summary files; one client's course of ten sessions with a falling theta/beta ratio),
// empty export and print folders, two archived clients and the stages files that make some
// training-screen layouts available. The same seed gives the same bytes on every system: the values
// come from std::mt19937 alone, never from a distribution.
#include "synth/clientbuilder.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "synth/zipwriter.hpp"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int FRAMES = 256;                 // frames per second
constexpr std::uint32_t FIRST_DAY = 739866; // 2026-09-07
constexpr std::uint16_t THRESHOLD = 6000;   // hundredths: the session builder's stream 0 value

// Whole numbers from lo to hi inclusive.
int uniform(std::mt19937& rng, int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

struct SessionPlan {
    std::string name; // base name of the two files
    std::uint32_t datecode = 0;
    std::uint32_t timecode = 0;
    int seconds = 0;
    std::vector<std::pair<int, int>> periods; // start second, length
    int change_at = 0;                        // second of a threshold change; 0: none
    std::uint16_t changed_to = 0;             // hundredths
    bool with_summary = true;
    int theta_drop = 0; // hundredths of a microvolt that training has taken off theta so far
};

// Session `index` of a client whose sessions lie about `days_apart` days apart.
SessionPlan plan_session(std::mt19937& rng, int index, int days_apart) {
    SessionPlan plan;
    char name[16];
    std::snprintf(name, sizeof name, "S%03d", index + 1);
    plan.name = name;
    plan.datecode = FIRST_DAY + static_cast<std::uint32_t>(days_apart * index +
                                                           uniform(rng, 0, days_apart / 2));
    plan.timecode =
        static_cast<std::uint32_t>(3600 * uniform(rng, 9, 16) + 60 * uniform(rng, 0, 59));
    int second = 10;
    const int count = uniform(rng, 3, 4);
    for (int i = 0; i < count; ++i) {
        const int length = uniform(rng, 90, 150);
        plan.periods.emplace_back(second, length);
        second += length + uniform(rng, 15, 30);
    }
    plan.seconds = second + 20;
    if (index % 2 == 1) {
        plan.change_at = plan.periods[1].first + uniform(rng, 20, 60);
        plan.changed_to = static_cast<std::uint16_t>(uniform(rng, 50, 58) * 100 + 50);
    }
    return plan;
}

// Amplitude streams 0 to 3 in hundredths of a microvolt: raw channel A, alpha, theta and beta.
// Artifacts are bursts of high raw amplitude (movement, blinks) that also lift theta; the filters
// give zeros during the first second. Training lowers theta by `theta_drop` and lifts beta by a
// third of it, so the theta/beta ratio falls slowly from session to session.
std::vector<std::vector<std::int16_t>> amplitude_streams(std::mt19937& rng, int seconds,
                                                         int theta_drop) {
    const std::size_t frames = static_cast<std::size_t>(seconds) * FRAMES;
    std::vector<std::vector<std::int16_t>> streams(4, std::vector<std::int16_t>(frames));
    std::size_t burst_end = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        if (f >= burst_end && rng() % 6000 == 0)
            burst_end = f + static_cast<std::size_t>(uniform(rng, 10, 200));
        const bool burst = f < burst_end;
        const double slow = std::sin(static_cast<double>(f) / (FRAMES * 23.0));
        const int raw = 2400 + static_cast<int>(500 * slow) + uniform(rng, -400, 400) +
                        (burst ? uniform(rng, 5000, 12000) : 0);
        const int alpha = 900 + uniform(rng, -200, 200);
        const int theta = 1100 - theta_drop + static_cast<int>(200 * slow) +
                          uniform(rng, -250, 250) + (burst ? uniform(rng, 1000, 3000) : 0);
        const int beta = 520 + theta_drop / 3 + uniform(rng, -120, 120);
        const bool warming = f < FRAMES;
        streams[0][f] = static_cast<std::int16_t>(raw);
        streams[1][f] = static_cast<std::int16_t>(warming ? 0 : alpha);
        streams[2][f] = static_cast<std::int16_t>(warming ? 0 : theta);
        streams[3][f] = static_cast<std::int16_t>(warming ? 0 : beta);
    }
    return streams;
}

// Channel A's sampled EEG in blocks of 4096 samples: its length dates the recording's label.
synth::RawChannel eeg_channel(std::mt19937& rng, int seconds) {
    synth::RawChannel channel;
    channel.scalefactor = 0.1;
    const std::size_t samples = static_cast<std::size_t>(seconds) * FRAMES;
    for (std::size_t at = 0; at < samples; at += 4096) {
        std::vector<std::int16_t> block;
        for (std::size_t i = at; i < std::min(samples, at + 4096); ++i)
            block.push_back(static_cast<std::int16_t>(
                300 * std::sin(static_cast<double>(i) * 0.16) + uniform(rng, -60, 60)));
        channel.blocks.push_back(std::move(block));
    }
    return channel;
}

bool write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_session(const fs::path& folder, const SessionPlan& plan, const std::string& id,
                   const std::string& fullname, std::mt19937& rng) {
    synth::RawContent raw;
    raw.datecode = plan.datecode;
    raw.timecode = plan.timecode;
    raw.clientcode = id;
    raw.clientname = fullname;
    raw.channels.push_back(eeg_channel(rng, plan.seconds));
    raw.streams = amplitude_streams(rng, plan.seconds, plan.theta_drop);
    if (!write_bytes(folder / (plan.name + ".RAW"), synth::build_raw(raw).bytes))
        return false;
    if (!plan.with_summary)
        return true;

    synth::sum::SessionSpec summary_plan;
    summary_plan.header.datecode = plan.datecode;
    summary_plan.header.timecode = plan.timecode;
    summary_plan.header.cid = id;
    summary_plan.header.cfull = fullname;
    summary_plan.seconds = plan.seconds;
    summary_plan.periods = plan.periods;
    std::string sum = synth::sum::session(summary_plan);
    if (plan.change_at != 0) {
        std::vector<std::uint16_t> thresholds;
        for (int s = 0; s < summary_plan.header.streams; ++s)
            thresholds.push_back(static_cast<std::uint16_t>(THRESHOLD + 100 * s));
        thresholds[0] = plan.changed_to;
        sum += synth::sum::block(summary_plan.header.version, 1,
                                 static_cast<std::uint16_t>(plan.change_at),
                                 synth::sum::thresh_payload(thresholds));
    }
    return write_bytes(folder / (plan.name + ".SUM"), sum);
}

struct DemoClient {
    std::string id;
    std::string fullname;
    std::vector<std::string> protocols;
    int sessions = 0; // per protocol folder
    bool last_without_summary = false;
    int days_apart = 7;
    int theta_drop = 0; // hundredths of a microvolt per session: a course that works
};

// Clients the suite has archived: a ZIP file each, holding the client's folder.
void write_archives(const fs::path& root) {
    const fs::path archives = root / "Archives";
    fs::create_directories(archives);
    const std::pair<const char*, const char*> archived[] = {{"C0901", "Dana Former"},
                                                            {"C0902", "Eli Earlier"}};
    for (const auto& [id, name] : archived) {
        const std::string record = std::string("[client]\nclientid = ") + id +
                                   "\nfullname = " + name + "\ndateofbirth = 4/1/1980\n";
        synth::write_zip((archives / (std::string(id) + ".zip")).string(),
                         {{std::string(id) + "/CLIENT.", record}});
    }
}

// The layouts offered for a protocol class are those with a stages file.
bool write_stages_files(const fs::path& root) {
    const std::pair<const char*, std::vector<const char*>> offered[] = {
        {"SMR", {"5", "6i", "14ab"}}, {"AT", {"8", "10c"}}};
    for (const auto& [protocol, codes] : offered) {
        fs::create_directories(root / "Preferences" / protocol);
        for (const char* code : codes)
            if (!std::ofstream(root / "Preferences" / protocol / (std::string("stages.") + code)))
                return false;
    }
    return true;
}

bool write_suite(const fs::path& root, unsigned seed) {
    std::mt19937 rng(seed);
    const fs::path data = root / "Clients";
    fs::create_directories(root / "Preferences" / "Settings");
    fs::create_directories(data);
    fs::create_directories(root / "Export");
    fs::create_directories(root / "Print");
    // The folders as the suite's Windows install names them: elsewhere they are taken under
    // whichever root the suite is used from, so a copied or moved demo suite uses its own folders,
    // never those of the place it was written to.
    std::ofstream paths(root / "Preferences" / "Settings" / "paths.nin");
    paths << "[Paths]\nClient_info=C:\\Tamrel\\Clients\nExportDir=C:\\Tamrel\\Export\n"
             "PrintDir=C:\\Tamrel\\Print\n";
    if (!paths.flush() || !write_stages_files(root))
        return false;
    write_archives(root);

    // Ada's course of ten sessions, twice a week, shows the trend chart a slow fall of the
    // theta/beta ratio (about 0.1 a session) under the period-to-period spread.
    const std::vector<DemoClient> clients = {
        {"C1001", "Ada Demo", {"TBR"}, 10, false, 4, 8},
        {"C1002", "Ben Sample", {"TBR", "SMR"}, 2, false},
        {"C1003", "Cleo Example", {"TBR"}, 2, true},
    };
    for (const DemoClient& c : clients) {
        const auto folder = synth::client(c.id, c.fullname, "", c.protocols);
        if (!synth::write_client_folder(data, folder).ok())
            return false;
        int index = 0;
        for (const std::string& protocol : c.protocols)
            for (int n = 0; n < c.sessions; ++n, ++index) {
                SessionPlan plan = plan_session(rng, index, c.days_apart);
                plan.with_summary = !(c.last_without_summary && n == c.sessions - 1);
                plan.theta_drop = c.theta_drop * index;
                if (!write_session(data / c.id / protocol, plan, c.id, c.fullname, rng))
                    return false;
            }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes a demo suite folder with clients and their sessions.", "tamrel-demo"};
    app.allow_windows_style_options(false); // "/tmp/demo" is a folder, never a "/option"
    std::string dir;
    unsigned seed = 1;
    app.add_option("DIR", dir, "the folder to write the suite into")->required();
    app.add_option("--seed", seed, "seed of the generated values");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    try {
        if (!write_suite(fs::absolute(dir), seed)) {
            std::cerr << "tamrel-demo: cannot write the suite into " << dir << '\n';
            return 1;
        }
    } catch (const std::runtime_error& error) {
        std::cerr << "tamrel-demo: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
