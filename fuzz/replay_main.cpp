// SPDX-License-Identifier: GPL-3.0-or-later
// Runs saved inputs through the fuzz entry point without libFuzzer, so that
// every seed of fuzz/corpus is a test in every build and with any compiler,
// and a crashing input can be replayed under a debugger.
//
// Usage: calc_engine_fuzz_replay FILE|FOLDER...   (a folder: every file in it)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

namespace fs = std::filesystem;

/// The files named, with the files of each named folder in name order.
std::vector<fs::path> inputFiles(int argc, char **argv, std::error_code &error)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc && !error; ++i) {
        const fs::path path = argv[i];
        if (!fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> inFolder;
        for (const fs::directory_entry &entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file())
                inFolder.push_back(entry.path());
        }
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    std::error_code error;
    const std::vector<fs::path> files = inputFiles(argc, argv, error);
    if (error) {
        std::fprintf(stderr, "cannot list the inputs: %s\n", error.message().c_str());
        return 1;
    }
    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
            return 1;
        }
        // Named first, so that the input that crashes the entry point is known.
        std::printf("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs ran\n", files.size());
    return 0;
}
