// The client registry's bulk work: a scan of 10,000 client folders and the encoding and decoding
// of a 10,000-client index, each beside its floor (the same bytes read or walked plainly).
#include "clients/clients.hpp"
#include "synth/clientbuilder.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int CLIENTS = 10000;
const std::string GUID = "18DJQFAEBVM7P34V1QFJLESCBL";

// A data folder of 10,000 clients with GUIDs, every second one with protocol sessions.
class DataFolder {
  public:
    DataFolder() {
        std::string pattern = (fs::temp_directory_path() / "tamrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
        for (int i = 0; i < CLIENTS; ++i) {
            std::vector<std::string> protocols;
            if (i % 2 == 0)
                protocols = {"SMR", "EXP"};
            synth::write_client_folder(path_, synth::client("client" + std::to_string(i),
                                                            "Client Number " + std::to_string(i),
                                                            GUID, protocols));
        }
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

const DataFolder& data_folder() {
    static const DataFolder folder;
    return folder;
}

clients::ClientIndex big_index() {
    clients::ClientIndex index;
    for (int i = 0; i < CLIENTS; ++i) {
        const std::string id = "client" + std::to_string(i);
        index[id] = clients::IndexEntry{id, "Client Number " + std::to_string(i), GUID,
                                        i % 2 == 0 ? std::vector<std::string>{"SMR", "EXP"}
                                                   : std::vector<std::string>{}};
    }
    return index;
}

void BM_ScanClientFolders(benchmark::State& state) {
    suite::FolderSettings settings;
    settings.DATAPATH = data_folder().path().string();
    for (auto _ : state) {
        const auto index = clients::makeCDlist(nullptr, settings);
        if (index.size() != CLIENTS)
            state.SkipWithError("wrong number of clients");
    }
}
BENCHMARK(BM_ScanClientFolders)->Unit(benchmark::kMillisecond);

// Floor: the same folders walked with exact names, each record read whole and each protocol
// sub-folder opened, with no parsing.
void BM_ScanFloorReadRecordsAndSubfolders(benchmark::State& state) {
    const fs::path root = data_folder().path();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(root)) {
            std::ifstream in(entry.path() / "CLIENT", std::ios::binary);
            bytes += std::string(std::istreambuf_iterator<char>(in), {}).size();
            for (const char* code : {"SMR", "AT", "EXP"}) {
                std::error_code ec;
                for (fs::directory_iterator it(entry.path() / code, ec), end; !ec && it != end;
                     it.increment(ec))
                    ++bytes;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ScanFloorReadRecordsAndSubfolders)->Unit(benchmark::kMillisecond);

void BM_EncodeDecodeIndex(benchmark::State& state) {
    const auto index = big_index();
    for (auto _ : state) {
        const std::string bytes = clients::encode_index(index);
        const auto decoded = clients::decode_index(bytes);
        if (!decoded.index || decoded.index->size() != CLIENTS)
            state.SkipWithError("index did not decode");
    }
}
BENCHMARK(BM_EncodeDecodeIndex)->Unit(benchmark::kMillisecond);

// Floor: the encoded bytes copied and summed once.
void BM_IndexFloorCopyAndSumBytes(benchmark::State& state) {
    const std::string bytes = clients::encode_index(big_index());
    for (auto _ : state) {
        std::string copy = bytes;
        unsigned sum = 0;
        for (const char c : copy)
            sum += static_cast<unsigned char>(c);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IndexFloorCopyAndSumBytes)->Unit(benchmark::kMillisecond);

} // namespace
