// The physical minimum and maximum texts that carry a signal's gain. A reader takes the gain as
// (physical max - physical min) / (digital max - digital min) and the offset from the minimum,
// so the two texts decide every value it shows: exact when they are -32768 x gain and
// 32767 x gain themselves, else as near as 8 characters come.
#include "edf/edf.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace edf {

namespace {

constexpr int DIGITAL_MIN = -32768;
constexpr int DIGITAL_MAX = 32767;
constexpr std::size_t NUMBER_WIDTH = 8; // characters of a number field in the header

// A decimal number: `digits` x 10^-`places`, negative or not.
struct Decimal {
    std::uint64_t digits = 0;
    unsigned places = 0;
    bool negative = false;
};

// The shortest decimal that reads back as `value`, the way a person wrote the gain (0.1, not
// 0.1000000000000000055...). Nothing when it has more than 8 significant digits: 32767 times
// it then never fits 8 characters, as 32767 ends in neither 0 nor 5.
std::optional<Decimal> shortest_decimal(double value) {
    char text[400]; // the fixed form of any double fits
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    Decimal decimal;
    bool after_point = false;
    unsigned significant = 0;
    for (const char* c = text; c != written.ptr; ++c) {
        if (*c == '-') {
            decimal.negative = true;
        } else if (*c == '.') {
            after_point = true;
        } else {
            if (decimal.digits != 0 || *c != '0')
                ++significant;
            if (significant > 8)
                return std::nullopt;
            decimal.digits = decimal.digits * 10 + static_cast<unsigned>(*c - '0');
            decimal.places += after_point ? 1 : 0;
        }
    }
    return decimal;
}

// The text of `digits` x 10^-`places` with the sign given, trailing zeros of the fraction
// dropped; nothing when it is longer than a number field.
std::optional<std::string> decimal_text(std::uint64_t digits, unsigned places, bool negative) {
    while (places > 0 && digits % 10 == 0) {
        digits /= 10;
        --places;
    }
    if (places > NUMBER_WIDTH)
        return std::nullopt;
    std::uint64_t scale = 1;
    for (unsigned i = 0; i < places; ++i)
        scale *= 10;
    std::string text = negative ? "-" : "";
    text += std::to_string(digits / scale);
    if (places > 0) {
        const std::string fraction = std::to_string(digits % scale);
        text += '.';
        text.append(places - fraction.size(), '0');
        text += fraction;
    }
    if (text.size() > NUMBER_WIDTH)
        return std::nullopt;
    return text;
}

// The exact texts of `gain`, when both fit.
std::optional<GainFit> exact_fit(double gain) {
    const auto decimal = shortest_decimal(gain);
    if (!decimal)
        return std::nullopt;
    // -32768 x gain has the gain's sign turned; 32767 x gain keeps it.
    const auto low = decimal_text(decimal->digits * 32768, decimal->places, !decimal->negative);
    const auto high = decimal_text(decimal->digits * 32767, decimal->places, decimal->negative);
    if (!low || !high)
        return std::nullopt;
    return GainFit{*low, *high, true, 0};
}

// The 8-character text nearest to `value`: the most decimals that fit, trailing zeros
// dropped. Nothing when not even the whole number fits.
std::optional<std::string> nearest_text(double value) {
    if (!(std::fabs(value) < 1e8))
        return std::nullopt;
    for (int places = static_cast<int>(NUMBER_WIDTH) - 1; places >= 0; --places) {
        char text[32];
        const auto written =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
        std::string out(text, written.ptr);
        if (out.find('.') != std::string::npos) {
            out.erase(out.find_last_not_of('0') + 1);
            if (out.back() == '.')
                out.pop_back();
        }
        if (out.size() <= NUMBER_WIDTH)
            return out;
    }
    return std::nullopt;
}

double number(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The largest distance, over every stored value, between what a reader computes from the texts
// and d x gain.
double reader_error(const std::string& physical_min, const std::string& physical_max, double gain) {
    const double low = number(physical_min);
    const double high = number(physical_max);
    const double step = (high - low) / (DIGITAL_MAX - DIGITAL_MIN);
    double worst = 0;
    for (int d = DIGITAL_MIN; d <= DIGITAL_MAX; ++d)
        worst = std::max(worst, std::fabs(low + (d - DIGITAL_MIN) * step - d * gain));
    return worst;
}

} // namespace

std::optional<GainFit> fit_gain(double gain) {
    if (!std::isfinite(gain) || gain == 0)
        return std::nullopt;
    if (auto exact = exact_fit(gain))
        return exact;
    const auto low = nearest_text(DIGITAL_MIN * gain);
    const auto high = nearest_text(DIGITAL_MAX * gain);
    if (!low || !high)
        return std::nullopt;
    const double error = reader_error(*low, *high, gain);
    if (!(error <= std::fabs(gain) / 2))
        return std::nullopt;
    return GainFit{*low, *high, false, error};
}

} // namespace edf
