// Runs a fuzz target without libFuzzer, with any compiler: every input of the given corpus directories
// (or files), then a bounded number of deterministic mutations of them. A crash or a sanitizer report
// ends the process, which fails the test.
//
//   fuzz_replay [-rounds=N] [-seconds=S] CORPUS...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Optional in the target, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the whole file as bytes, and a file that cannot be opened gives an empty input.
Bytes readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void collect(const std::filesystem::path &path, std::vector<Bytes> &out)
{
    // A path that is not a directory is read as one input. A directory contributes only its
    // regular files, one level deep.
    if (!std::filesystem::is_directory(path)) {
        out.push_back(readFile(path));
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end()); // the same order, hence the same mutations, everywhere
    for (const auto &f : files)
        out.push_back(readFile(f));
}

// The edits a parser meets in practice: changed bytes, extreme length fields, cuts, repeats, splices.
void mutate(Bytes &in, const std::vector<Bytes> &corpus, std::mt19937 &rng)
{
    // Makes one to eight edits, each at a random position `at`, and stops early if the input
    // becomes empty.
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !in.empty(); ++e) {
        const std::size_t at = rng() % in.size();
        switch (rng() % 6) {
        case 0:
            in[at] = static_cast<std::uint8_t>(rng());
            break;
        case 1:
            in[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        case 2:
            // Up to four bytes from `at` become 0xFF or 0x7F, the largest unsigned and the largest
            // signed byte.
            for (std::size_t k = at; k < at + 4 && k < in.size(); ++k)
                in[k] = (rng() & 1) ? 0xFF : 0x7F;
            break;
        case 3:
            // Keeps `at + 1` bytes. For example, size 10 and `at` 3 leave 4.
            in.resize(at + 1);
            break;
        case 4: {
            const std::size_t from = rng() % in.size();
            // Copies up to 64 bytes from `from`, clipped at the end, and inserts them at `at`. For
            // example, size 10 with `from` 8 copies at most 2 bytes.
            const std::size_t len = std::min<std::size_t>(1 + rng() % 64, in.size() - from);
            const Bytes piece(
                in.begin() + static_cast<std::ptrdiff_t>(from), in.begin() + static_cast<std::ptrdiff_t>(from + len));
            in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
            break;
        }
        default: {
            const Bytes &other = corpus[rng() % corpus.size()];
            if (other.empty())
                break;
            const std::size_t from = rng() % other.size();
            // Keeps the first `at` bytes and appends the tail of another corpus input from a
            // random offset. With `at` 0 the result is just that tail.
            in.resize(at);
            in.insert(in.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The weak symbol's address is null when the target does not define it.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long rounds = 20000;
    long seconds = 20;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        // Options may come anywhere among the paths. A value strtol cannot read gives 0, so
        // "-rounds=x" runs no mutations.
        if (std::strncmp(argv[i], "-rounds=", 8) == 0)
            rounds = std::strtol(argv[i] + 8, nullptr, 10);
        else if (std::strncmp(argv[i], "-seconds=", 9) == 0)
            seconds = std::strtol(argv[i] + 9, nullptr, 10);
        else
            collect(argv[i], corpus);
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: %s [-rounds=N] [-seconds=S] CORPUS...\n", argv[0]);
        return 2;
    }
    // Every corpus input runs once, unchanged, before any mutation.
    for (const auto &input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    const auto start = std::chrono::steady_clock::now();
    // A fixed seed, so the same corpus in the same order mutates the same way on every run.
    std::mt19937 rng(20240305);
    long done = 0;
    // Stops at whichever limit comes first, rounds or seconds. `done` counts the mutated inputs
    // that ran.
    for (; done < rounds && std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds); ++done) {
        // A copy, so the corpus itself never changes.
        Bytes in = corpus[rng() % corpus.size()];
        mutate(in, corpus, rng);
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu corpus inputs and %ld mutated inputs ran clean\n", corpus.size(), done);
    return 0;
}
