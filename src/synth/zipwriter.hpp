// Writes ZIP archives for demo suites and tests: members in the given order, compressed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace synth {

using ZipMembers = std::vector<std::pair<std::string, std::string>>; // name, content

void write_zip(const std::string& path, const ZipMembers& members);

} // namespace synth
