#include "clients/clientlist.hpp"

#include "platform/names.hpp"

#include <algorithm>
#include <cstdio>

namespace clients {

namespace {

// Runs of spaces become one space, then the name is cut at every space.
std::vector<std::string> words_of(std::string_view name) {
    std::vector<std::string> words(1);
    char previous = '\0';
    for (char c : name) {
        if (c != ' ')
            words.back() += c;
        else if (previous != ' ')
            words.emplace_back();
        previous = c;
    }
    return words;
}

std::string masked(const std::string& word) {
    if (word.empty())
        return word;
    return word.substr(0, 1) + std::string(word.size() - 1, '*');
}

ClientIndex clients_for(Progress* progress, const suite::FolderSettings& settings,
                        const std::optional<std::string>& pattern, int shamselect) {
    if (pattern)
        return makeCDlist(progress, settings, pattern, shamselect == 0);
    if (shamselect)
        return ShamClientList(progress, settings);
    return _loadCdict(progress, settings).index;
}

} // namespace

std::string HIPAAstring(std::string_view fullname, std::string_view xguid, std::string_view mode) {
    const char first = mode.empty() ? '\0' : mode.front();
    if (first == 'A')
        return std::string(fullname);
    if (first == 'G')
        return std::string(xguid);
    if (fullname.empty())
        return {};
    std::string out;
    const auto words = words_of(fullname);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += (i == 0 && first == 'F') ? words[i] : masked(words[i]);
    }
    return out;
}

std::string HIPAA(const ClientRecord& record, std::string_view mode) {
    const auto name = record.find("client.fullname");
    if (name == record.end())
        return {};
    const auto guid = record.find("client.xguid");
    return HIPAAstring(name->second, guid == record.end() ? "UnknownGuid" : guid->second, mode);
}

int _igsort(std::string_view a, std::string_view b) {
    const int order = platform::fold_case(a).compare(platform::fold_case(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string _makecname(std::string_view clientid, std::string_view name) {
    std::string line(clientid);
    if (line.size() < 32)
        line.resize(32, ' ');
    line += ' ';
    line += name;
    return line;
}

std::string _makecline(std::string_view protocol, std::string_view clientid,
                       std::string_view name) {
    std::string column(protocol.substr(0, 3));
    column.resize(5, ' ');
    return column + _makecname(clientid, name);
}

std::vector<std::string> makeClist(Progress* progress, int protoflag,
                                   const suite::FolderSettings& settings,
                                   const std::optional<std::string>& pattern, int shamselect,
                                   std::string_view mode) {
    const ClientIndex index = clients_for(progress, settings, pattern, shamselect);
    std::vector<const IndexEntry*> entries;
    for (const auto& [id, entry] : index)
        entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return _igsort(a->clientid, b->clientid) < 0;
    });

    std::vector<std::string> lines;
    for (const IndexEntry* entry : entries) {
        const std::string name = HIPAAstring(entry->fullname, entry->xguid, mode);
        if (protoflag == 0) {
            lines.push_back(_makecname(entry->clientid, name));
            continue;
        }
        for (std::string_view protocol : PROTOCOL_CLASSES)
            if (std::count(entry->protocols.begin(), entry->protocols.end(), protocol))
                lines.push_back(_makecline(protocol, entry->clientid, name));
    }
    return lines;
}

} // namespace clients
