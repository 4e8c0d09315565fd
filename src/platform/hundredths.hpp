// Amplitudes, thresholds and percentages are stored as whole hundredths (of a microvolt, of a
// percent), and read back in two forms that are not the same double. 0.01 has no exact binary
// form, so `stored * 0.01` rounds twice where `stored / 100.0` rounds once: the two differ for
// 8,780 of the 65,536 16-bit values (35 is 0.35000000000000003 by multiplication and
// 0.34999999999999998 by division, which "%5.1f" prints as 0.4 and 0.3). The raw file's amplitude
// streams have always been multiplied and the summary's fields divided, and the report prints
// from both, so each keeps its own form: making one of them the other would change reports.
#pragma once

namespace platform {

// A value of a raw file's amplitude stream in microvolts: the stored value times 0.01.
inline double stream_microvolts(int stored) { return stored * 0.01; }

// A summary field stored in hundredths (microvolts, percent): the stored value divided by 100.
inline double summary_hundredths(int stored) { return stored / 100.0; }

} // namespace platform
