// Reading, writing and creating a client's record file.
#include "clients/recordwrites.hpp"

#include "clients/clients.hpp"
#include "clients/guid.hpp"
#include "platform/localtime.hpp"
#include "platform/names.hpp"
#include "platform/replacefile.hpp"

#include <ctime>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace clients {

namespace {

// The record in its written form replaces the file at `path` in one step. A link in its place is
// followed only within the data folder. A record that the keyed form cannot hold as it is (a
// section or option it would read back as another, a value it would change) is not written, and
// the file stays as it was. The caller holds the data folder's lock.
Result write_record(const std::string& path, const Mapping& record, const std::string& datapath) {
    std::ostringstream text;
    try {
        WriteConfigFD(text, record);
    } catch (const ConfigUnwritable& refused) {
        const std::string why = "cannot write client record " + path + ": " + refused.what();
        tell(why);
        return {Outcome::not_written, why};
    }
    const auto done = platform::replace_file(platform::resolve_path(path), "$$", text.str(), true,
                                             platform::resolve_path(datapath));
    if (done.ok())
        return {};
    const std::string why = "cannot write client record " + path + ": " + done.reason;
    tell(why);
    return {Outcome::not_written, why};
}

// Today's date in local time, as a new record's "Info.OriginDate": YYYYMMDD.
std::string today_text() {
    const std::tm today = platform::local_time(std::time(nullptr));
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &today);
    return text;
}

} // namespace

Backfill backfill(const std::string& path, FolderWrites& run) {
    const Result no_clientid{Outcome::no_clientid, "client record " + path + " has no client id"};
    Mapping record = LoadConfig(path);
    if (!record.count("client.clientid"))
        return {no_clientid};
    if (record.count("client.xguid"))
        return {};
    if (!run.may_write_record(record.at("client.clientid")))
        return {run.refusal()};
    record = LoadConfig(path);
    if (!record.count("client.clientid"))
        return {no_clientid};
    if (record.count("client.xguid"))
        return {};
    record["client.xguid"] = *xconvert(getGUID());
    record.erase("__filename"); // the record's own file is replaced, never merged with itself
    Result written = write_record(path, record, run.datapath());
    const bool wrote = written.ok();
    return {std::move(written), wrote};
}

bool is_safe_clientid(std::string_view id) {
    return id.find_first_not_of('.') != std::string_view::npos &&
           id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

std::optional<ClientRecord> GetClientFile(const std::string& folder) {
    auto record = ReadClientFile(join(folder, RECORD_NAME));
    if (!record || !record->count("client.clientid"))
        return std::nullopt;
    return record;
}

std::optional<ClientRecord> ReadClientFile(const std::string& path) {
    try {
        return LoadConfig(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Result WriteClientFile(ClientRecord& record, const suite::FolderSettings& settings,
                       const std::optional<std::string>& target) {
    record.erase("pcode");
    std::string path;
    if (target) {
        path = *target;
    } else {
        const auto id = value_of(record, "client.clientid");
        if (!id || !is_safe_clientid(*id)) {
            const std::string why = "its client id cannot name a folder";
            tell("client record not written: " + why);
            return {Outcome::no_clientid, why};
        }
        path = join(join(settings.DATAPATH, *id), NEW_RECORD_NAME);
    }
    Mapping content = record;
    if (const auto source = value_of(record, "__filename")) {
        std::error_code ec;
        if (fs::equivalent(platform::resolve_path(*source), platform::resolve_path(path), ec))
            content.erase("__filename"); // rewritten in place: the fresh form, as always
    }
    FolderWrites run(settings.DATAPATH);
    const std::string id = value_of(record, "client.clientid").value_or(path);
    if (!run.may_write_record(id))
        return run.refusal();
    return write_record(path, content, settings.DATAPATH);
}

std::optional<ClientRecord> CreateNewClientEntry(const std::string& id, const std::string& fullname,
                                                 const std::string& dateofbirth,
                                                 const std::string& sex,
                                                 const suite::FolderSettings& settings,
                                                 const std::optional<std::string>& remark) {
    if (!is_safe_clientid(id))
        return std::nullopt;
    const std::string folder = join(settings.DATAPATH, id);
    const fs::path folder_path = platform::resolve_path(folder);
    std::error_code ec; // the folder may exist already
    FolderWrites run(settings.DATAPATH);
    if (!run.may_write_record(id))
        return std::nullopt;
    const bool created = fs::create_directory(folder_path, ec);
    const std::string path = join(folder, NEW_RECORD_NAME);
    if (platform::find_path(path)) {
        tell("client record " + path + " exists already; not replaced");
        return std::nullopt;
    }
    ClientRecord record{
        {"client.clientid", id},
        {"client.fullname", fullname},
        {"client.dateofbirth", dateofbirth},
        {"client.biologicalsex", sex},
        {"client.xguid", *xconvert(getGUID())},
        {"Info.OriginDate", today_text()},
    };
    if (remark)
        record["Info.Remark"] = *remark;
    if (!write_record(path, record, settings.DATAPATH).ok()) {
        // An empty folder left behind would hold no client yet block its id for good.
        if (created)
            fs::remove(folder_path, ec);
        return std::nullopt;
    }
    return record;
}

} // namespace clients
