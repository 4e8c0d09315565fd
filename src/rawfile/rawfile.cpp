#include "rawfile/rawfile.hpp"

#include "rawfile/layout.hpp"

namespace rawfile {

std::unique_ptr<RawFile> RawFile::open(const std::filesystem::path& path) {
    auto input = std::make_unique<platform::FileInput>(path);
    if (!input->is_open())
        return nullptr;
    return std::unique_ptr<RawFile>(new RawFile(std::move(input)));
}

RawFile::RawFile(std::unique_ptr<platform::FileInput> input) : input_(std::move(input)) {
    fixed_ = read_upto(*input_, FIXED_PART_SIZE);
    header_ = decode_header(fixed_);
    ampl_start_ = ampl_chain_start(fixed_);
}

std::optional<FieldValue> RawFile::field(std::string_view name) const {
    return header_field(header_, name);
}

std::optional<AmplBlock> RawFile::ampl(int stream) {
    if (stream < 0 || !ampl_start_)
        return std::nullopt;
    input_->sync();
    return read_ampl_block(*input_, *ampl_start_, stream);
}

std::optional<AmplArea> RawFile::ampl_area(int stream) {
    if (stream < 0 || !ampl_start_)
        return std::nullopt;
    input_->sync();
    return find_ampl_block(*input_, *ampl_start_, stream);
}

ChainEnd RawFile::ampl_chain_end() {
    if (!ampl_start_)
        return ChainEnd::last_block;
    input_->sync();
    return rawfile::ampl_chain_end(*input_, *ampl_start_);
}

} // namespace rawfile
