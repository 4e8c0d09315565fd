#include "clients/IniAid.hpp"

#include "platform/names.hpp"
#include "platform/readfile.hpp"
#include "platform/replacefile.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <sstream>

namespace clients {

namespace {

using Options = std::map<std::string, std::string>;

using platform::split_lines;
using platform::strip;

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

int WriteConfigFD(std::ostream& out, const Mapping& mapping, SortMode sort) {
    Mapping copy = mapping;
    std::optional<std::string> old_text;
    if (const auto source = mapping.find("__filename"); source != mapping.end())
        old_text = platform::read_whole_file(platform::resolve_path(source->second));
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

ConfigWritten WriteConfig(const Mapping& mapping, const std::string& links_within,
                          const std::optional<std::string>& newname, SortMode sort) {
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
    const auto done = platform::replace_file(platform::resolve_path(target), "$$", text.str(), true,
                                             platform::resolve_path(links_within));
    if (!done.ok())
        return {Outcome::not_written, "cannot write " + target + ": " + done.reason, 0};
    return {Outcome::done, "", misnamed};
}

} // namespace clients
