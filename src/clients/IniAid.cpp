#include "clients/IniAid.hpp"

#include "clients/edict.hpp"
#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "platform/replacefile.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace clients {

namespace {

// Interpolation may only grow the text so far in one load: a value that refers to itself many
// times would otherwise grow by a power of ten rounds before it is found unresolvable.
constexpr std::size_t INTERPOLATION_BUDGET = 8 << 20;
constexpr int INTERPOLATION_ROUNDS = 10;
constexpr std::size_t SINGLE_CONFIG_LIMIT = 100000;
const std::string DEFAULT_SECTION = "DEFAULT";

using Options = std::map<std::string, std::string>;

using platform::is_space;
using platform::strip;

// Lines without their line feed; a CR before it goes too, so files from Windows read the same.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The text of the file at `path` (up to `limit` bytes), or nothing, with the reason in `why`.
std::optional<std::string> read_file(const std::string& path, std::size_t limit = std::string::npos,
                                     std::string* why = nullptr) {
    const auto file = platform::resolve_path(path);
    const auto unreadable = [&]() -> std::optional<std::string> {
        if (why)
            *why = platform::why_unreadable(file);
        return std::nullopt;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return unreadable(); // a folder opens on some systems but holds no text
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return unreadable();
    std::string text;
    if (limit == std::string::npos) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        text.resize(limit);
        in.read(text.data(), static_cast<std::streamsize>(limit));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return unreadable(); // opened but not readable, e.g. a folder
    return text;
}

// A section header: "[" and a later "]" with at least one character between; the name is the
// text up to the first "]".
std::optional<std::string_view> section_name(std::string_view line) {
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos || close == 1)
        return std::nullopt;
    return line.substr(1, close - 1);
}

struct OptionLine {
    std::string name;
    std::string value;
};

std::optional<OptionLine> option_line(std::string_view line) {
    if (line.empty() || is_space(line.front()) || line.front() == ':' || line.front() == '=')
        return std::nullopt;
    const std::size_t sep = line.find_first_of(":=");
    if (sep == std::string_view::npos)
        return std::nullopt;
    std::string_view value = line.substr(sep + 1);
    // ";" starts an inline comment only after whitespace, so "a=b;c" keeps its ";".
    const std::size_t semi = value.find(';');
    if (semi != std::string_view::npos && semi > 0 && is_space(value[semi - 1]))
        value = value.substr(0, semi);
    value = strip(value);
    if (value == "\"\"")
        value = {};
    std::string_view name = line.substr(0, sep);
    while (is_space(name.back()))
        name.remove_suffix(1);
    return OptionLine{platform::fold_case(name), std::string(value)};
}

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
        if (_iscommentline(line))
            continue;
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
            option = &((*section)[parsed_option->name] = std::move(parsed_option->value));
            continue;
        }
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
            if (found->second.size() > budget)
                throw ConfigParseError(where + ": interpolation grows too long");
            budget -= found->second.size();
            out += found->second;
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
        if (value.find("%(") == std::string::npos)
            return value;
        value = interpolate_once(value, vars, budget, where);
    }
    if (value.find("%(") != std::string::npos)
        throw ConfigParseError(where + ": references still unresolved after " +
                               std::to_string(INTERPOLATION_ROUNDS) + " rounds");
    return value;
}

// The section's options with the defaults it does not set, interpolated and stripped.
Options resolved_options(const Options& own, const Options& defaults, const std::string& source,
                         const std::string& section, std::size_t& budget) {
    Options vars = own;
    vars.insert(defaults.begin(), defaults.end()); // does not replace the section's own
    Options result;
    for (const auto& [name, raw] : vars) {
        const std::string where = source + ": [" + section + "] " + name;
        result[name] = std::string(strip(interpolate(raw, vars, budget, where)));
    }
    return result;
}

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

bool starts_with_blank(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// The writer's own patterns are stricter than the reader's: names of letters, digits and
// "_-.*,(){}" (and spaces in section names).
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-.*,(){}").find(c) != std::string_view::npos;
}

std::optional<std::string_view> writer_section_name(std::string_view line) {
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    std::size_t end = 1;
    while (end < line.size() && (is_name_char(line[end]) || line[end] == ' '))
        ++end;
    if (end == 1 || end == line.size() || line[end] != ']')
        return std::nullopt;
    return line.substr(1, end - 1);
}

std::optional<std::string_view> writer_option_name(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && is_name_char(line[end]))
        ++end;
    if (end == 0)
        return std::nullopt;
    std::size_t sep = end;
    while (sep < line.size() && (line[sep] == ' ' || line[sep] == '\t'))
        ++sep;
    if (sep == line.size() || (line[sep] != ':' && line[sep] != '='))
        return std::nullopt;
    return line.substr(0, end);
}

// How a value follows its option's "=": on the same line, or, where the reader would cut or
// change its first line there (" ;" starts a comment, two double quotes are an empty value, a "]"
// can make the line a header), from the next line on as a continuation line. The reader drops
// the line break in front of it, as it strips every value of its surrounding blanks.
enum class ValueForm { same_line, next_line };

// A value with line breaks goes out as continuation lines, which the reader joins back with the
// same line breaks.
void write_option(std::ostream& out, std::string_view name, std::string_view value,
                  ValueForm form) {
    out << name << '=';
    if (form == ValueForm::next_line && !value.empty())
        out << "\n ";
    for (const char c : value) {
        out << c;
        if (c == '\n')
            out << ' ';
    }
    out << '\n';
}

bool has_prefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether the lines written for `option` = `value` under a header of `section` read back as that
// one entry, the value without its surrounding blanks (which the reader never keeps); the reader
// itself is asked. A key cut at the wrong dot gives an option that begins with a blank, "#",
// "rem " or ":", or one that holds ":": the reader takes such lines for others.
bool entry_holds(std::string_view section, std::string_view option, std::string_view value,
                 ValueForm form) {
    std::ostringstream text;
    text << '[' << section << "]\n";
    write_option(text, option, value, form);
    try {
        const Mapping back = LoadConfigString(text.str());
        return back.size() == 1 &&
               back.begin()->first ==
                   platform::fold_case(section) + "." + platform::fold_case(option) &&
               back.begin()->second == strip(value);
    } catch (const ConfigParseError&) {
        return false;
    }
}

// The form in which `option` = `value` reads back under `section`, the same line where it can;
// nothing for a name the reader would take otherwise, a line break with blanks beside it or an
// empty line inside the value, or a reference the reader would resolve.
std::optional<ValueForm> holding_form(std::string_view section, std::string_view option,
                                      std::string_view value) {
    for (const ValueForm form : {ValueForm::same_line, ValueForm::next_line})
        if (entry_holds(section, option, value, form))
            return form;
    return std::nullopt;
}

// A key names no section when it has no dot after its first character.
bool is_misnamed(const std::string& key) { return key.find('.', 1) == std::string::npos; }

// The dot of `key` at which it is written as section and option: the first one where the entry
// reads back as it is. Section and option names may hold dots, so "[Dr. Smith]" with "phone" is
// the key "dr. smith.phone", which must be cut at its second dot.
std::optional<std::size_t> holding_dot(const std::string& key, std::string_view value) {
    for (std::size_t dot = key.find('.', 1); dot != std::string::npos; dot = key.find('.', dot + 1))
        if (holding_form(std::string_view(key).substr(0, dot),
                         std::string_view(key).substr(dot + 1), value))
            return dot;
    return std::nullopt;
}

// The refusal for `key`, naming it as section and option where its names alone could be written.
ConfigUnwritable unwritable(const std::string& key) {
    const std::size_t dot = holding_dot(key, "0").value_or(key.find('.', 1));
    return ConfigUnwritable("option '" + key.substr(dot + 1) + "' of section '" +
                            key.substr(0, dot) + "' would not read back as it is");
}

// Writes and removes every entry whose key starts with `section` and a dot and that reads back
// as an option of it; the number written. The others are left for a section of their own.
int write_section_rest(std::ostream& out, Mapping& copy, const std::string& section) {
    const std::string prefix = section + ".";
    int written = 0;
    auto it = copy.lower_bound(prefix);
    while (it != copy.end() && has_prefix(it->first, prefix)) {
        const std::string_view option = std::string_view(it->first).substr(prefix.size());
        const auto form = holding_form(section, option, it->second);
        if (!form) {
            ++it;
            continue;
        }
        write_option(out, option, it->second, *form);
        it = copy.erase(it);
        ++written;
    }
    return written;
}

// Walks the old file's lines, keeping comments and the order of sections and options, replacing
// values in place and dropping what the mapping no longer holds.
void merge_old_lines(std::ostream& out, const std::vector<std::string_view>& lines, Mapping& copy,
                     const GroupMap& groups) {
    std::optional<std::string> current;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view line = lines[i];
        if (_iscommentline(line)) {
            out << line << '\n';
            ++i;
        } else if (const auto header = writer_section_name(line)) {
            if (current && write_section_rest(out, copy, platform::fold_case(*current)) > 0)
                out << '\n';
            ++i;
            if (groups.count(platform::fold_case(*header))) {
                current = std::string(*header);
                out << line << '\n';
            } else {
                while (i < lines.size() && !writer_section_name(lines[i]))
                    ++i; // a dropped section goes with its comments
            }
        } else if (!current) {
            out << line << '\n';
            ++i;
        } else if (const auto name = writer_option_name(line)) {
            ++i;
            while (i < lines.size() && starts_with_blank(lines[i]) && !_iscommentline(lines[i]))
                ++i; // its old continuation lines
            const std::string section = platform::fold_case(*current);
            const std::string member = platform::fold_case(*name);
            const auto group = groups.find(section);
            if (group == groups.end() || std::find(group->second.begin(), group->second.end(),
                                                   member) == group->second.end())
                continue;
            const auto entry = copy.find(section + "." + member);
            if (entry == copy.end()) {
                out << line << '\n';
            } else {
                const auto form = holding_form(section, member, entry->second);
                write_option(out, *name, entry->second, form.value_or(ValueForm::same_line));
                copy.erase(entry);
            }
        } else {
            ++i;
        }
    }
}

// Appends what the merge left, one block per section in the order of its first key, each
// block's options in byte order; returns the misnamed count.
int write_leftovers(std::ostream& out, const Mapping& copy, SortMode sort) {
    std::vector<std::string> keys;
    for (const auto& entry : copy)
        keys.push_back(entry.first);
    if (sort == SortMode::numeric)
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return numsort(a, b) < 0; });
    int misnamed = 0;
    std::vector<std::string> sections;
    std::map<std::string, Options> options;
    for (const auto& key : keys) {
        if (is_misnamed(key)) {
            if (key != "__filename")
                ++misnamed;
            continue;
        }
        const std::string& value = copy.at(key);
        const auto dot = holding_dot(key, value);
        if (!dot)
            throw unwritable(key);
        const auto [block, fresh] = options.try_emplace(key.substr(0, *dot));
        if (fresh)
            sections.push_back(block->first);
        block->second[key.substr(*dot + 1)] = value;
    }
    for (const auto& section : sections) {
        out << "\n[" << section << "]\n";
        for (const auto& [option, value] : options[section])
            write_option(out, option, value, *holding_form(section, option, value));
    }
    return misnamed;
}

// Throws unless `text` reads back as `mapping`: its keys lower-cased and its values without
// surrounding blanks, as a reader would have them, less the misnamed keys.
void check_reads_back(const std::string& text, const Mapping& mapping) {
    Mapping expected;
    for (const auto& [key, value] : mapping) {
        if (is_misnamed(key))
            continue;
        // Keys that differ only in letter case would read back as one.
        if (!expected.emplace(platform::fold_case(key), strip(value)).second)
            throw unwritable(key);
    }
    Mapping back;
    try {
        back = LoadConfigString(text);
    } catch (const ConfigParseError& error) {
        throw ConfigUnwritable(std::string("the text written would not load: ") + error.what());
    }
    if (back == expected)
        return;
    // The first key that reads back otherwise, or that reads back without being written.
    auto want = expected.begin();
    auto got = back.begin();
    while (want != expected.end() && got != back.end() && *want == *got) {
        ++want;
        ++got;
    }
    if (want == expected.end() || (got != back.end() && got->first < want->first))
        throw unwritable(got->first);
    throw unwritable(want->first);
}

} // namespace

Mapping LoadConfig(const std::string& path, const Mapping& start) {
    std::string why;
    const auto text = read_file(path, std::string::npos, &why);
    if (!text)
        throw ConfigFileMissing(why);
    Mapping mapping = build_mapping(parse(*text, path, false), start, path);
    mapping["__filename"] = path;
    return mapping;
}

Mapping LoadConfigString(std::string_view text, const Mapping& start) {
    return build_mapping(parse(text, "<string>", false), start, "<string>");
}

Mapping LoadSingleConfig(const std::string& path, const Mapping& start) {
    Mapping mapping = start;
    const auto text = read_file(path, SINGLE_CONFIG_LIMIT);
    if (!text)
        return mapping;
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
        if (!count || *count > parts) {
            groups[key.substr(0, last)].push_back(key.substr(last + 1));
            continue;
        }
        // The end of the first count + 1 parts: the (count + 1)-th dot, or the key's end.
        std::size_t end = 0;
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
        while (run.size() > 1 && run.front() == '0')
            run.remove_prefix(1);
        return run;
    };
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
    if (strip(line).empty() || line.front() == '#' || line.front() == ';')
        return true;
    if (line.front() != 'r' && line.front() != 'R')
        return false;
    std::size_t end = 0;
    while (end < line.size() && !is_space(line[end]))
        ++end;
    return platform::fold_case(line.substr(0, end)) == "rem";
}

int WriteConfigFD(std::ostream& out, const Mapping& mapping, SortMode sort) {
    Mapping copy = mapping;
    std::optional<std::string> old_text;
    if (const auto source = mapping.find("__filename"); source != mapping.end())
        old_text = read_file(source->second);
    const GroupMap groups = MakesXdict(copy);
    std::ostringstream text;
    if (old_text)
        merge_old_lines(text, split_lines(*old_text), copy, groups);
    const int misnamed = write_leftovers(text, copy, sort);
    check_reads_back(text.str(), mapping);
    out << text.str();
    if (!out)
        throw std::runtime_error("cannot write the configuration");
    return misnamed;
}

ConfigWritten WriteConfig(const Mapping& mapping, const std::optional<std::string>& newname,
                          SortMode sort) {
    const auto source = mapping.find("__filename");
    if (source == mapping.end() && !newname)
        return {Outcome::no_target, "no file to write the configuration to", 0};
    const std::string target = newname ? *newname : source->second;
    Mapping fresh = mapping;
    fresh.erase("__filename"); // written afresh, never merged with the file it replaces
    std::ostringstream text;
    int misnamed = 0;
    try {
        misnamed = WriteConfigFD(text, fresh, sort);
    } catch (const ConfigUnwritable& refused) {
        return {Outcome::not_written, "cannot write " + target + ": " + refused.what(), 0};
    }
    // A link in the target's place is followed only within the registry's client data folder.
    const auto done = platform::replace_file(platform::resolve_path(target), "$$", text.str(), true,
                                             platform::resolve_path(localedict().DATAPATH));
    if (!done.ok())
        return {Outcome::not_written, "cannot write " + target + ": " + done.reason, 0};
    return {Outcome::done, "", misnamed};
}

} // namespace clients
