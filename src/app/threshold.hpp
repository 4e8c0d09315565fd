// The answer of the "Averaging option" prompt as a forced threshold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The forced threshold of a prompt answer (nothing for Cancel or a closed prompt): a decimal
// floating-point number, with blanks around it, a sign, a fraction and an exponent allowed, cut
// toward zero (12.9 gives 12, -3.5 gives -3, 1e2 gives 100). Everything else gives 0: no answer,
// an empty one, text that is no number, infinity, not-a-number, and a whole part outside int.
int forced_threshold(const std::optional<std::string_view>& answer);

// What a command-line threshold gives: taken, or refused for want of a number or for its size.
enum class ThresholdOutcome { taken, not_a_number, too_large };

struct ThresholdOption {
    ThresholdOutcome outcome = ThresholdOutcome::taken;
    int value = 0;      // the forced threshold when taken
    std::string reason; // why it was refused, in words a person can act on; empty when taken
};

// The forced threshold of a command-line value by the prompt's rule, except that what the prompt
// counts as 0 for want of a number is refused: text that is no number, infinity, not-a-number or
// a negative value is not_a_number; a finite number of 0 or more whose whole part is beyond int
// is too_large.
ThresholdOption threshold_option(std::string_view text);

} // namespace app
