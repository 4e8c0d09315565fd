// A raw recording file opened once for reading. Its fixed part is read with one read and decoded
// at open; the amplitude streams are reached from it without reading the fixed part again; and
// every reader that takes a stream works on in(), whose reads go to the file at their offsets.
// The file is opened read-only: nothing here can change a recording.
#pragma once

#include "platform/readfile.hpp"
#include "rawfile/headerfield.hpp"
#include "rawfile/streams.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace rawfile {

class RawFile {
  public:
    // Nothing when `path` cannot be opened for reading.
    static std::unique_ptr<RawFile> open(const std::filesystem::path& path);

    // The file as a stream, for the readers that take one.
    std::istream& in() { return *input_; }

    // A field, as rawheaderfield() gives it.
    std::optional<FieldValue> field(std::string_view name) const;

    // An amplitude stream's block, as rawreadampl() gives it, read from the file as it is now: a
    // file that shrank since it was opened gives a block cut where the file now ends.
    std::optional<AmplBlock> ampl(int stream);

    // Where an amplitude stream's values lie, for readers that take them a window at a time
    // from file() rather than all at once; nothing where ampl() gives nothing.
    std::optional<AmplArea> ampl_area(int stream);

    // How the amplitude chain ends, walked through as the file is now (ampl_chain_end());
    // last_block for a file without one.
    ChainEnd ampl_chain_end();

    // The file itself, for positioned reads.
    const platform::ReadOnlyFile& file() const { return input_->file(); }

  private:
    explicit RawFile(std::unique_ptr<platform::FileInput> input);

    std::unique_ptr<platform::FileInput> input_;
    std::string fixed_; // the file's first FIXED_PART_SIZE bytes, or all of a shorter file
    DecodedHeader header_;
    std::optional<std::uint32_t> ampl_start_;
};

} // namespace rawfile
