#include "clients/layouts.hpp"

#include "clients/IniAid.hpp"

#include <algorithm>
#include <sstream>

namespace clients {

namespace {

struct ProtocolClass {
    std::string_view code;
    std::string_view name;
};

constexpr ProtocolClass PROTOCOLS[] = {
    {"SMR", "BetaSMR"},
    {"AT", "Alpha-Theta"},
    {"EXP", "Experimental"},
};

struct Layouts {
    std::vector<std::string> entries;
    std::vector<std::string> stagefiles;
};

Layouts built_in() {
    static const char* const TABLE[][2] = {
        {"5", "5-trace"},           {"6i", "6-trace,inhibit"},
        {"6r", "6-trace,reward"},   {"8", "8-trace"},
        {"14", "14-trace"},         {"14m", "14-trace,monitor"},
        {"7", "7-trace,2monitor"},  {"14a", "ChanA,screen"},
        {"14ab", "2-chan,screen"},  {"14b", "ChanB,screen"},
        {"5r", "Reward-only"},      {"8x", "Four-channel"},
        {"6m", "6-trace,monitor"},  {"7m", "7-trace,monitor"},
        {"8z", "8-trace-4zcomp"},   {"8p", "8-trace-2-rewards"},
        {"8q", "8-trace-4ch"},      {"10c", "10-trace,coherences"},
        {"10r", "10-trace,ratios"},
    };
    Layouts layouts;
    for (const auto& row : TABLE) {
        layouts.entries.push_back(std::string(row[0]) + " " + row[1]);
        layouts.stagefiles.push_back(std::string("stages.") + row[0]);
    }
    return layouts;
}

// The tables are shared by every caller, as the suite's preferences replace them as a whole.
Layouts& tables() {
    static Layouts layouts = built_in();
    return layouts;
}

std::vector<std::string> words_of(std::string_view entry) {
    std::istringstream in{std::string(entry)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string first_word(std::string_view entry) {
    const auto words = words_of(entry);
    return words.empty() ? std::string() : words.front();
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : ",") + part;
    return out;
}

// The codes in offering order: the four common layouts first, then by leading number. Codes of
// the same number keep the mapping's (byte) order.
std::vector<std::string> ordered_codes(const std::map<std::string, std::string>& titles) {
    static const char* const FIRST[] = {"5", "6i", "6r", "8"};
    std::vector<std::string> codes;
    for (const char* code : FIRST)
        if (titles.count(code))
            codes.push_back(code);
    std::vector<std::string> others;
    for (const auto& [code, title] : titles)
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            others.push_back(code);
    std::stable_sort(others.begin(), others.end(),
                     [](const std::string& a, const std::string& b) { return numsort(a, b) < 0; });
    codes.insert(codes.end(), others.begin(), others.end());
    return codes;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

} // namespace

std::optional<std::string> ProtocolName(std::string_view code) {
    std::vector<std::string> names;
    for (const auto& protocol : PROTOCOLS) {
        if (protocol.code == code)
            return std::string(protocol.name);
        names.emplace_back(protocol.name);
    }
    if (code == ALL_PROTOCOLS)
        return joined(names);
    return std::nullopt;
}

std::optional<std::string> ProtocolCode(std::string_view name) {
    std::vector<std::string> codes;
    for (const auto& protocol : PROTOCOLS) {
        if (protocol.name == name)
            return std::string(protocol.code);
        codes.emplace_back(protocol.code);
    }
    if (name == ALL_PROTOCOLS)
        return joined(codes);
    return std::nullopt;
}

const std::vector<std::string>& layout_list() { return tables().entries; }

const std::vector<std::string>& stagefile_list() { return tables().stagefiles; }

void MakeLayoutLists(const std::map<std::string, std::string>& titles) {
    if (titles.empty())
        return;
    Layouts layouts;
    for (const auto& code : ordered_codes(titles)) {
        std::string title = titles.at(code);
        std::replace(title.begin(), title.end(), '_', ' ');
        layouts.entries.push_back(code + " " + title);
        layouts.stagefiles.push_back("stages." + code);
    }
    tables() = std::move(layouts);
}

std::vector<std::string> GetLayoutCode(std::string_view all) {
    std::vector<std::string> codes;
    if (all != ALL_LAYOUTS)
        return codes;
    for (const auto& entry : layout_list())
        codes.push_back(first_word(entry));
    return codes;
}

std::string GetLayoutCode(int position) {
    const auto& entries = layout_list();
    if (entries.empty())
        return {};
    if (position < 0 || static_cast<std::size_t>(position) >= entries.size())
        position = 0;
    return first_word(entries[static_cast<std::size_t>(position)]);
}

std::string GetLayoutTitle(std::string_view code, bool whole) {
    for (const auto& entry : layout_list()) {
        auto words = words_of(entry);
        if (words.empty() || words.front() != code)
            continue;
        std::string others;
        for (std::size_t i = 1; i < words.size(); ++i)
            others += (i > 1 ? " " : "") + words[i];
        if (whole)
            return "(" + words.front() + ") " + others;
        const std::string second = words.size() > 1 ? words[1] : "";
        return second + " (" + words.front() + ")";
    }
    return "5???";
}

LayoutFields layout_fields(std::string_view entry) {
    LayoutFields fields;
    const std::size_t first = entry.find(' ');
    fields.code = std::string(entry.substr(0, first));
    if (first == std::string_view::npos)
        return fields;
    const std::string_view after = entry.substr(first + 1);
    const std::size_t second = after.find(' ');
    fields.second = std::string(after.substr(0, second));
    if (second != std::string_view::npos)
        fields.rest = std::string(after.substr(second + 1));
    return fields;
}

std::vector<std::string> layout_button_texts() {
    std::vector<LayoutFields> all;
    std::size_t width = 0;
    for (const auto& entry : layout_list()) {
        all.push_back(layout_fields(entry));
        width = std::max(width, all.back().rest.size());
    }
    std::vector<std::string> texts;
    for (const auto& fields : all) {
        const std::string code = fields.code.size() < 3
                                     ? std::string(3 - fields.code.size(), ' ') + fields.code
                                     : fields.code;
        const std::string rest = width == 0 ? fields.rest : padded(fields.rest, width + 2);
        texts.push_back("(" + code + ") " + padded(fields.second, 22) + " " + rest);
    }
    return texts;
}

} // namespace clients
