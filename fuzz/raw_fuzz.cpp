// Runs every raw file reader over one input taken as a whole raw recording file; the channel
// counts found from block heads alone must agree with the channels read.
#include "rawfile/rawlist.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    for (int field = 0; field <= 19; ++field)
        rawfile::rawheaderfield(in, field);
    rawfile::rawheaderfield(in, "ALL");
    for (int stream = 0; stream < 5; ++stream)
        rawfile::rawreadamplvalues(in, stream);
    rawfile::rawreadamplvalues(in, 0, true);
    rawfile::rawparams(in);
    for (int channel = 0; channel < 3; ++channel) {
        const rawfile::RawValues read = rawfile::rawreadvalues(in, channel);
        // The count found from the block heads alone must agree with the values read.
        const rawfile::SampleCount counted = rawfile::sample_count(in, channel);
        if (counted.outcome != read.outcome || counted.count != read.values.size())
            std::abort();
    }
    rawfile::rawcb(in);
    rawfile::rawdatefromstring(bytes);
    if (const auto header = rawfile::read_headr(in)) {
        rawfile::_rawlength(in, *header, true);
        rawfile::_comn_info(in, *header);
    }
    rawfile::rawinfofd(in);
    return 0;
}
