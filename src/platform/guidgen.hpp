// New GUIDs from the system's own generator.
#pragma once

#include <string>

namespace platform {

// A new GUID in registry text form: "{", 8, 4, 4, 4 and 12 upper-case hexadecimal digits joined
// by "-", "}".
std::string new_guid();

} // namespace platform
