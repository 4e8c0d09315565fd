#include "cli/options.hpp"

#include "app/threshold.hpp"
#include "platform/process.hpp"

namespace cli {

namespace {

// -t takes its number as the program's threshold prompt does (a fraction is cut off, 1e2 is
// 100); text that is no number, a negative value or one beyond any whole number is refused.
std::string threshold_text(std::string& text) {
    const app::ThresholdOption option = app::threshold_option(text);
    if (option.outcome != app::ThresholdOutcome::taken)
        return option.reason;
    text = std::to_string(option.value);
    return {};
}

} // namespace

int cores() { return platform::usable_cores(); }

void add_threshold_option(CLI::App& command, int& threshold) {
    command
        .add_option("-t,--threshold", threshold,
                    "forced artifact threshold in p-p microvolts; 0 uses each session's own")
        ->transform(CLI::Validator(threshold_text, "NUMBER"));
}

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace cli
