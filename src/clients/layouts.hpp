// The suite's protocol classes and training-screen layouts, by code and by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// ProtocolName and ProtocolCode answer for every class at once when asked for this.
inline constexpr std::string_view ALL_PROTOCOLS = "_ALL_";

// The class name of a protocol class code ("AT" -> "Alpha-Theta"); for ALL_PROTOCOLS every name,
// joined by ","; nothing for any other code.
std::optional<std::string> ProtocolName(std::string_view code);

// The code of a class name; for ALL_PROTOCOLS every code, joined by ","; nothing for any other.
std::optional<std::string> ProtocolCode(std::string_view name);

// The layout table: each entry a layout code, a space and its title, in the order layouts are
// offered. Starts as the suite's built-in table.
const std::vector<std::string>& layout_list();

// The stages file name of each layout, parallel to layout_list(): "stages." and the code.
const std::vector<std::string>& stagefile_list();

// Replaces both tables from a mapping layout code -> title (with "_" for spaces): "5", "6i", "6r"
// and "8" first where present, then the other codes by their leading number. An empty mapping
// changes nothing.
void MakeLayoutLists(const std::map<std::string, std::string>& titles);

// GetLayoutCode(ALL_LAYOUTS) gives every layout code in table order.
inline constexpr std::string_view ALL_LAYOUTS = "ALL";
std::vector<std::string> GetLayoutCode(std::string_view all);

// The code of the entry at `position`; a position outside the table gives the first entry's.
std::string GetLayoutCode(int position);

// The title of a layout: "6-trace,inhibit (6i)", or with `whole` "(6i) 6-trace,inhibit" (the
// code, then every further word of the entry). A code not in the table gives "5???".
std::string GetLayoutTitle(std::string_view code, bool whole = false);

// An entry cut at its first two spaces: code, second field and the rest (empty when missing).
struct LayoutFields {
    std::string code;
    std::string second;
    std::string rest;
};
LayoutFields layout_fields(std::string_view entry);

// The text of every layout's choice button: "(%3s) %-22s %s", the rest padded to the longest
// rest + 2 when any entry has one. Parallel to layout_list().
std::vector<std::string> layout_button_texts();

} // namespace clients
