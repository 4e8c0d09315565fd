// Client index bytes: decoding never crashes, hangs or runs away with memory, and every index it
// accepts is written and read back unchanged.
#include "clients/indexform.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded =
        clients::decode_index(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!decoded.index)
        return 0;
    const auto again = clients::decode_index(clients::encode_index(*decoded.index));
    if (!again.index || *again.index != *decoded.index)
        std::abort();
    return 0;
}
