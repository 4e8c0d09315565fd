#include "platform/guidgen.hpp"

#ifdef _WIN32
#include <objbase.h>

#include <cstdio>
#else
#include <uuid/uuid.h>
#endif

namespace platform {

#ifdef _WIN32

std::string new_guid() {
    GUID guid;
    CoCreateGuid(&guid);
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

#else

std::string new_guid() {
    uuid_t guid;
    uuid_generate(guid);
    char text[37];
    uuid_unparse_upper(guid, text);
    std::string registry = "{";
    registry += text;
    registry += '}';
    return registry;
}

#endif

} // namespace platform
