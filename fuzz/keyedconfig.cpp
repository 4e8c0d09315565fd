// Keyed configuration text: reading and writing never crash, and every mapping read is written
// so that it reads back the same, or the write is refused with nothing written. A refusal is
// never for the names the reader took: the same keys with plain values are always written.
#include "clients/IniAid.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    clients::Mapping mapping;
    try {
        mapping = clients::LoadConfigString(text);
    } catch (const clients::ConfigParseError&) {
        return 0;
    }
    std::ostringstream written;
    try {
        clients::WriteConfigFD(written, mapping);
    } catch (const clients::ConfigUnwritable&) {
        if (!written.str().empty())
            std::abort(); // a refusal wrote something
        clients::Mapping plain = mapping;
        for (auto& entry : plain)
            entry.second.assign(1, '0');
        std::ostringstream names_only;
        clients::WriteConfigFD(names_only, plain); // throws, and so fails, for a name refused
        return 0;
    }
    try {
        if (clients::LoadConfigString(written.str()) != mapping)
            std::abort(); // written back otherwise than it was read
    } catch (const clients::ConfigParseError&) {
        std::abort(); // the writer made a file the reader rejects
    }
    return 0;
}
