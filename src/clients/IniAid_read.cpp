/*
 * Turns sectioned option text into a flat map from "section.option" to value, and holds the
 * helpers that group, look up, order and classify such keys and lines. Text first passes through
 * parse, which files raw values by section and leaves references alone. build_mapping then lays
 * the defaults under each section, resolves the references and writes the results over a copy of
 * the caller's start mapping. LoadSingleConfig uses the same steps for options standing before a
 * header and stores them without a prefix. One interpolation budget serves all the values of a
 * load.
 */
#include "clients/IniAid.hpp"

#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "platform/text.hpp"

#include <algorithm>

namespace clients {

namespace {

// Interpolation may only grow the text so far in one load: a value that refers to itself many
// times would otherwise grow by a power of ten rounds before it is found unresolvable.
constexpr std::size_t INTERPOLATION_BUDGET = 8 << 20;
constexpr int INTERPOLATION_ROUNDS = 10;
constexpr std::size_t SINGLE_CONFIG_LIMIT = 100000;
// Compared with its letter case intact, so "[default]" is an ordinary section.
const std::string DEFAULT_SECTION = "DEFAULT";

using Options = std::map<std::string, std::string>;

using platform::is_space;
using platform::split_lines;
using platform::strip;

// A section header: "[" and a later "]" with at least one character between; the name is the
// text up to the first "]".
std::optional<std::string_view> section_name(std::string_view line) {
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // The search starts after the "[", so "[]" finds its "]" at 1 and is refused, while "[a]b]"
    // gives "a" and the rest is ignored.
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos || close == 1)
        return std::nullopt;
    return line.substr(1, close - 1);
}

struct OptionLine {
    std::string name;
    std::string value;
};

// The first ":" or "=" separates, so "a:b=c" is option "a" with value "b=c". Nothing is returned
// for an indented line, which parse then reports as bad if it had no option to continue.
std::optional<OptionLine> option_line(std::string_view line) {
    if (line.empty() || is_space(line.front()) || line.front() == ':' || line.front() == '=')
        return std::nullopt;
    const std::size_t sep = line.find_first_of(":=");
    if (sep == std::string_view::npos)
        return std::nullopt;
    std::string_view value = line.substr(sep + 1);
    // ";" starts an inline comment only after whitespace, so "a=b;c" keeps its ";".
    const std::size_t semi = value.find(';');
    // Only the first ";" is looked at: "a=1 ; x" gives "1", but "a=b;c ;d" keeps "b;c ;d" and
    // "a=;x" keeps ";x".
    if (semi != std::string_view::npos && semi > 0 && is_space(value[semi - 1]))
        value = value.substr(0, semi);
    value = strip(value);
    if (value == "\"\"")
        value = {};
    std::string_view name = line.substr(0, sep);
    // Cannot run out of characters: the line begins with neither a blank nor a separator, so the
    // name holds at least one character that stops the loop.
    while (is_space(name.back()))
        name.remove_suffix(1);
    return OptionLine{platform::fold_case(name), std::string(value)};
}

// Values here are raw, with references unresolved, because a default or a later line may still
// supply the option they name.
struct Parsed {
    std::map<std::string, Options> sections; // names exactly as written
    Options defaults;
    Options headless; // options before any header, when the caller allows them
};

std::string line_label(std::size_t number, std::string_view line) {
    return "[line " + std::to_string(number) + "]: '" + std::string(line) + "'";
}

// Parses `text` by the reading rules. With `allow_headless` the text starts inside a section of
// its own that no header can name, for files of bare option lines.
Parsed parse(std::string_view text, const std::string& source, bool allow_headless) {
    Parsed parsed;
    Options* section = allow_headless ? &parsed.headless : nullptr;
    std::string* option = nullptr; // the option that continuation lines extend
    std::vector<std::string> bad;
    const auto lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Blank lines count as comments, so line.front() below has a character to read. A comment
        // does not reset the current option, so an indented line after it still extends that
        // option's value.
        if (_iscommentline(line))
            continue;
        // Tested before headers and options, so indentation wins: "a=1" followed by "  b=2" gives
        // a the value "1\nb=2". Text added this way is not cut at ";".
        if (option && is_space(line.front())) {
            option->append("\n").append(strip(line));
            continue;
        }
        if (const auto name = section_name(line)) {
            section =
                *name == DEFAULT_SECTION ? &parsed.defaults : &parsed.sections[std::string(*name)];
            option = nullptr;
            continue;
        }
        if (!section)
            throw ConfigParseError(source + ": missing section header at " +
                                   line_label(i + 1, line));
        if (auto parsed_option = option_line(line)) {
            // Map elements stay where they are when others are added, so the pointer remains
            // valid. A repeated name overwrites the earlier value, also when its section header
            // appears twice.
            option = &((*section)[parsed_option->name] = std::move(parsed_option->value));
            continue;
        }
        // Parsing goes on so that one exception can list the bad lines together.
        bad.push_back(line_label(i + 1, line));
    }
    if (!bad.empty()) {
        std::string message = source + ": bad lines";
        for (const auto& label : bad)
            message += "\n\t" + label;
        throw ConfigParseError(message);
    }
    return parsed;
}

// One round: each "%(name)s" becomes the value of that option, each "%%" one "%"; any other "%"
// stays as it is.
std::string interpolate_once(std::string_view value, const Options& vars, std::size_t& budget,
                             const std::string& where) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        std::size_t close = std::string_view::npos;
        if (value[i] == '%' && next == '(')
            close = value.find(')', i + 2);
        if (value[i] == '%' && next == '%') {
            out += '%';
            ++i;
        } else if (close != std::string_view::npos && close + 1 < value.size() &&
                   value[close + 1] == 's') {
            const std::string name = platform::fold_case(value.substr(i + 2, close - i - 2));
            const auto found = vars.find(name);
            if (found == vars.end())
                throw ConfigParseError(where + ": no option '" + name + "' to interpolate");
            // Must come before the subtraction: the budget is unsigned and would wrap to a huge
            // number.
            if (found->second.size() > budget)
                throw ConfigParseError(where + ": interpolation grows too long");
            budget -= found->second.size();
            out += found->second;
            // Leaves i on the "s"; the loop's own step moves past it. The inserted text is not
            // scanned until the next round.
            i = close + 1;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string interpolate(const std::string& raw, const Options& vars, std::size_t& budget,
                        const std::string& where) {
    std::string value = raw;
    for (int round = 0; round < INTERPOLATION_ROUNDS; ++round) {
        // Without "%(" a value returns as it is, so "50%%" keeps both signs unless a reference
        // stands in the same value.
        if (value.find("%(") == std::string::npos)
            return value;
        value = interpolate_once(value, vars, budget, where);
    }
    // The tenth round may have resolved the last reference, so the text is checked once more.
    // "a=%(a)s" is unchanged by every round and ends here.
    if (value.find("%(") != std::string::npos)
        throw ConfigParseError(where + ": references still unresolved after " +
                               std::to_string(INTERPOLATION_ROUNDS) + " rounds");
    return value;
}

// The section's options with the defaults it does not set, interpolated and stripped.
Options resolved_options(const Options& own, const Options& defaults, const std::string& source,
                         const std::string& section, std::size_t& budget) {
    // References look in the merged set, so a default "url=%(host)s/x" takes the host of whichever
    // section is being resolved.
    Options vars = own;
    vars.insert(defaults.begin(), defaults.end()); // does not replace the section's own
    Options result;
    for (const auto& [name, raw] : vars) {
        const std::string where = source + ": [" + section + "] " + name;
        // Stripped after interpolation, since "%(a)s %(b)s" with an empty b would end in a blank.
        result[name] = std::string(strip(interpolate(raw, vars, budget, where)));
    }
    return result;
}

// Each section receives the defaults as keys of its own; with no section they yield no keys. Names
// lose their case here, so "[A]" and "[a]" share a prefix and the later in byte order, "[a]", wins
// for options both hold.
Mapping build_mapping(const Parsed& parsed, const Mapping& start, const std::string& source) {
    Mapping mapping = start;
    std::size_t budget = INTERPOLATION_BUDGET;
    for (const auto& [section, options] : parsed.sections) {
        const std::string prefix = platform::fold_case(section) + ".";
        for (auto& [name, value] :
             resolved_options(options, parsed.defaults, source, section, budget))
            mapping[prefix + name] = std::move(value);
    }
    return mapping;
}

} // namespace

Mapping LoadConfig(const std::string& path, const Mapping& start) {
    std::string why;
    const auto text =
        platform::read_whole_file(platform::resolve_path(path), std::string::npos, &why);
    if (!text)
        throw ConfigFileMissing(why);
    Mapping mapping = build_mapping(parse(*text, path, false), start, path);
    // Set last, so it replaces a "__filename" that came with start.
    mapping["__filename"] = path;
    return mapping;
}

Mapping LoadConfigString(std::string_view text, const Mapping& start) {
    return build_mapping(parse(text, "<string>", false), start, "<string>");
}

Mapping LoadSingleConfig(const std::string& path, const Mapping& start) {
    Mapping mapping = start;
    const auto text = platform::read_whole_file(platform::resolve_path(path), SINGLE_CONFIG_LIMIT);
    if (!text)
        return mapping;
    // The whole text is parsed, so a bad line under a later header still throws. Options under
    // "[DEFAULT]" take part as fallbacks; those of other sections are dropped.
    const Parsed parsed = parse(*text, path, true);
    std::size_t budget = INTERPOLATION_BUDGET;
    for (auto& [name, value] : resolved_options(parsed.headless, parsed.defaults, path, "", budget))
        mapping[name] = std::move(value);
    return mapping;
}

GroupMap MakesXdict(const Mapping& mapping, std::optional<std::size_t> count) {
    GroupMap groups;
    for (const auto& entry : mapping) {
        const std::string& key = entry.first;
        const std::size_t last = key.rfind('.');
        if (last == std::string::npos)
            continue;
        const std::size_t parts =
            static_cast<std::size_t>(std::count(key.begin(), key.end(), '.')) + 1;
        // For "a.b.c", no count gives group "a.b" with member "c"; count 0 gives "a" with "b.c";
        // counts 2 and 3 give the whole key with an empty member; count 4 exceeds the three parts
        // and acts like no count.
        if (!count || *count > parts) {
            groups[key.substr(0, last)].push_back(key.substr(last + 1));
            continue;
        }
        // The end of the first count + 1 parts: the (count + 1)-th dot, or the key's end.
        std::size_t end = 0;
        // Stops at npos, because npos + 1 would wrap to 0 and start the search over.
        for (std::size_t dots = 0; dots <= *count && end != std::string::npos; ++dots)
            end = key.find('.', dots == 0 ? 0 : end + 1);
        if (end == std::string::npos)
            groups[key].push_back("");
        else
            groups[key.substr(0, end)].push_back(key.substr(end + 1));
    }
    return groups;
}

std::optional<std::string> value_of(const Mapping& mapping, const std::string& key) {
    const auto found = mapping.find(key);
    if (found == mapping.end())
        return std::nullopt;
    return found->second;
}

int numsort(std::string_view a, std::string_view b) {
    const auto digits = [](std::string_view text) {
        std::size_t n = 0;
        while (n < text.size() && text[n] >= '0' && text[n] <= '9')
            ++n;
        std::string_view run = text.substr(0, n);
        // Keeps one digit, so "000" becomes "0" and still counts as a number.
        while (run.size() > 1 && run.front() == '0')
            run.remove_prefix(1);
        return run;
    };
    // Text after the digits is ignored once both have a number: "007x" and "7" compare equal, so a
    // sort needs to be stable to keep their order.
    const std::string_view na = digits(a), nb = digits(b);
    if (!na.empty() && !nb.empty()) {
        // Numbers of any length compare by value: more significant digits first, then digits.
        if (na.size() != nb.size())
            return na.size() < nb.size() ? -1 : 1;
        const int order = na.compare(nb);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (!na.empty() || !nb.empty())
        return na.empty() ? 1 : -1; // numbers before texts
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool _iscommentline(std::string_view line) {
    // The emptiness test must come first, as front() needs a character. An indented "#" is no
    // comment; after an option it continues the value.
    if (strip(line).empty() || line.front() == '#' || line.front() == ';')
        return true;
    if (line.front() != 'r' && line.front() != 'R')
        return false;
    std::size_t end = 0;
    while (end < line.size() && !is_space(line[end]))
        ++end;
    // The whole first word must match: "REM note" is a comment, "remark=1" and "rem=1" are
    // options.
    return platform::fold_case(line.substr(0, end)) == "rem";
}

} // namespace clients
