// The answer of the "Averaging option" prompt as a forced threshold.
#pragma once

#include <optional>
#include <string_view>

namespace app {

// The forced threshold of a prompt answer (nothing for Cancel or a closed prompt): a decimal
// floating-point number, with blanks around it, a sign, a fraction and an exponent allowed, cut
// toward zero (12.9 gives 12, -3.5 gives -3, 1e2 gives 100). Everything else gives 0: no answer,
// an empty one, text that is no number, infinity, not-a-number, and a whole part outside int.
int forced_threshold(const std::optional<std::string_view>& answer);

// The forced threshold of a command-line value by the same rule, except that what the prompt
// counts as 0 for want of a number is refused: nothing for text that is no number, infinity,
// not-a-number, a negative value or a whole part beyond int.
std::optional<int> threshold_option(std::string_view text);

// Whether threshold_option() refuses `text` only for its size: a finite number of 0 or more whose
// whole part is beyond int.
bool threshold_too_large(std::string_view text);

} // namespace app
