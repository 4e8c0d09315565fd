/*
 * Reads a file through EDFlib and copies what it reports into plain structs. Each public call
 * opens the file anew through Opened, whose destructor closes it on every way out, so no handle
 * outlives a call. edflib_read gathers header and annotations, while edflib_digital and
 * edflib_physical share the samples template and differ in sample type and EDFlib read function.
 */
#include "edflib_reader.hpp"

#include <edflib.h>

#include <charconv>
#include <memory>

namespace testsupport {

namespace {

// EDFlib's error codes as words.
std::string error_word(int code) {
    switch (code) {
    case EDFLIB_MALLOC_ERROR:
        return "out of memory";
    case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY:
        return "no such file or directory";
    case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
        return "format errors";
    case EDFLIB_MAXFILES_REACHED:
        return "too many files open";
    case EDFLIB_FILE_READ_ERROR:
        return "read error";
    case EDFLIB_FILE_ALREADY_OPENED:
        return "already open";
    case EDFLIB_FILETYPE_ERROR:
        return "file type error";
    case EDFLIB_FILE_WRITE_ERROR:
        return "write error";
    case EDFLIB_NUMBER_OF_SIGNALS_INVALID:
        return "invalid number of signals";
    case EDFLIB_FILE_IS_DISCONTINUOUS:
        return "discontinuous";
    case EDFLIB_INVALID_READ_ANNOTS_VALUE:
        return "invalid annotation mode";
    case EDFLIB_ARCH_ERROR:
        return "architecture error";
    default:
        return "error " + std::to_string(code);
    }
}

// A file open in EDFlib, closed when it goes; its header is large, so it lives on the heap.
struct Opened {
    explicit Opened(const std::string& path) : header(std::make_unique<edf_hdr_struct>()) {
        // On failure EDFlib puts its error code in the header's filetype, the field that names the
        // format after a successful open.
        if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_READ_ALL_ANNOTATIONS) == 0)
            handle = header->handle;
        else
            error = error_word(header->filetype);
    }
    ~Opened() {
        // The handle stays -1 when the open failed, and then there is nothing to close.
        if (handle >= 0)
            edfclose_file(handle);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    std::unique_ptr<edf_hdr_struct> header;
    int handle = -1;
    std::string error;
};

// An absent duration comes from EDFlib as empty text and gives nothing, which keeps it apart from
// a duration written as 0.
std::optional<double> duration_of(const edf_annotation_struct& annotation) {
    const std::string text = annotation.duration;
    if (text.empty())
        return std::nullopt;
    double seconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds;
}

// The values are matched to EdflibSignal by position, so their order must follow the order of that
// struct's fields.
EdflibSignal signal_of(const edf_param_struct& param) {
    return {param.label,      param.physdimension, param.transducer,
            param.prefilter,  param.phys_min,      param.phys_max,
            param.dig_min,    param.dig_max,       param.smp_in_datarecord,
            param.smp_in_file};
}

// All the samples of `signal`, read by `read` (EDFlib's digital or physical read).
template <typename T, typename Read>
std::optional<std::vector<T>> samples(const std::string& path, int signal, Read read) {
    Opened file(path);
    // The index is checked against EDFlib's own count before signalparam is indexed with it.
    if (file.handle < 0 || signal < 0 || signal >= file.header->edfsignals)
        return std::nullopt;
    const long long count = file.header->signalparam[signal].smp_in_file;
    std::vector<T> values(static_cast<std::size_t>(count));
    // A short read counts as a failure, so a returned vector is always complete. A signal without
    // samples skips the read and gives an empty vector, not nothing.
    if (count > 0 && read(file.handle, signal, static_cast<int>(count), values.data()) != count)
        return std::nullopt;
    return values;
}

} // namespace

EdflibFile edflib_read(const std::string& path) {
    Opened file(path);
    EdflibFile out;
    if (file.handle < 0) {
        out.error = file.error;
        return out;
    }
    const edf_hdr_struct& h = *file.header;
    // This does not stop the reading: the fields below are still filled, so a caller has to look
    // at error to tell such a file from an EDF+ one.
    if (h.filetype != EDFLIB_FILETYPE_EDFPLUS)
        out.error = "not EDF+";
    out.patient_code = h.patientcode;
    out.sex = h.gender;
    out.birthdate = h.birthdate;
    out.patient_name = h.patient_name;
    out.patient_additional = h.patient_additional;
    out.admincode = h.admincode;
    out.technician = h.technician;
    out.equipment = h.equipment;
    out.recording_additional = h.recording_additional;
    out.start_year = h.startdate_year;
    out.start_month = h.startdate_month;
    out.start_day = h.startdate_day;
    out.start_hour = h.starttime_hour;
    out.start_minute = h.starttime_minute;
    out.start_second = h.starttime_second;
    // EDFlib counts time in whole steps of 100 ns, EDFLIB_TIME_DIMENSION of them to a second:
    // 5000000 steps become 0.5 seconds.
    out.record_duration = static_cast<double>(h.datarecord_duration) / EDFLIB_TIME_DIMENSION;
    out.records = h.datarecords_in_file;
    for (int i = 0; i < h.edfsignals; ++i)
        out.signals.push_back(signal_of(h.signalparam[i]));
    for (long long i = 0; i < h.annotations_in_file; ++i) {
        edf_annotation_struct annotation{};
        if (edf_get_annotation(file.handle, static_cast<int>(i), &annotation) != 0) {
            // The annotations before this one are kept, and error names the index of the one that
            // stopped the loop.
            out.error = "annotation " + std::to_string(i) + " unreadable";
            break;
        }
        out.annotations.push_back({static_cast<double>(annotation.onset) / EDFLIB_TIME_DIMENSION,
                                   duration_of(annotation), annotation.annotation});
    }
    return out;
}

std::optional<std::vector<int>> edflib_digital(const std::string& path, int signal) {
    return samples<int>(path, signal, edfread_digital_samples);
}

std::optional<std::vector<double>> edflib_physical(const std::string& path, int signal) {
    return samples<double>(path, signal, edfread_physical_samples);
}

} // namespace testsupport
