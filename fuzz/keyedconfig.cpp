// Keyed configuration text: reading and writing never crash, and a mapping read from a file whose
// names keep to the writer's name characters is written as a file that reads back.
#include "clients/IniAid.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

// Letters, digits, "_-.*,(){}" and spaces: the names the writer's own patterns recognise.
bool plain_key(std::string_view key) {
    for (const char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view("_-.*,(){} ").find(c) != std::string_view::npos))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    clients::Mapping mapping;
    try {
        mapping = clients::LoadConfigString(text);
    } catch (const clients::ConfigParseError&) {
        return 0;
    }
    std::ostringstream written;
    clients::WriteConfigFD(written, mapping);
    for (const auto& entry : mapping)
        if (!plain_key(entry.first))
            return 0;
    try {
        clients::LoadConfigString(written.str());
    } catch (const clients::ConfigParseError&) {
        std::abort(); // the writer made a file the reader rejects
    }
    return 0;
}
