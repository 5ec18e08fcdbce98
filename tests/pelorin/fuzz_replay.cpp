// Runs the fuzz target without libFuzzer: seed inputs of every answer the client handles, then a bounded
// number of deterministic mutations of them. Used where the compiler has no libFuzzer (g++).
#include "codec.h"
#include "requests.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// The target defined in fuzz_packets.cpp; this file only supplies inputs to it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

using pelorin::Bytes;

Bytes framed(std::uint8_t cmd, const Bytes &body, bool compress)
{
    // Compressed packets are built by the real encoder with uid 7.
    if (compress)
        return *pelorin::encode_packet(cmd, 7, body);
    // Uncompressed: a zeroed header with only the command at 0 and the body length at 16.
    Bytes p(pelorin::kHeaderSize, 0);
    p[0] = cmd;
    pelorin::put_u32(&p[16], static_cast<std::uint32_t>(body.size()));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

std::vector<Bytes> seeds()
{
    // Each seed body is sized to its answer layout: login with uid 7 at 12, flags 0x48 at 62 and
    // 50 at 288; lists of 32-byte words; inbox records of 232 and 324 bytes; send records of 332
    // bytes with phone "9" at 88.
    Bytes login(360, 0);
    login[62] = 0x48;
    pelorin::put_u32(&login[12], 7);
    pelorin::put_u32(&login[252 + 36], 50);
    Bytes list(4 + 3 * 32, 'w');
    pelorin::put_u32(list.data(), 3);
    Bytes inbox(4 + 2 * 232, 'm');
    pelorin::put_u32(inbox.data(), 2);
    Bytes inbox3(4 + 324, '3');
    pelorin::put_u32(inbox3.data(), 1);
    Bytes sends(4 + 2 * 332, 0);
    pelorin::put_u32(sends.data(), 2);
    sends[4 + 88] = '9';
    Bytes balance(140, 0);
    pelorin::put_u32(&balance[136], static_cast<std::uint32_t>(-100));
    Bytes order(8, 0);
    pelorin::put_u32(&order[4], 7);
    Bytes sig(108, 'S');
    sig[31] = 0;
    pelorin::put_u32(&sig[36], 40);
    const std::pair<std::uint8_t, Bytes> answers[]
        = {{1, login}, {2, Bytes {0}}, {37, balance}, {39, list}, {51, Bytes(16, 1)}, {53, inbox}, {98, Bytes(8, 2)},
            {99, inbox3}, {101, sends}, {125, sig}, {239, list}, {255, order}};
    std::vector<Bytes> out;
    Bytes stream;
    for (const auto &[cmd, body] : answers) {
        for (bool compress : {true, false}) {
            const Bytes p = framed(cmd, body, compress);
            stream.insert(stream.end(), p.begin(), p.end());
            // Mode 1 sends the packet as hex text through the gateway path; modes 0 and 6 cut the
            // stream into pieces of 1 and 1 + 3 * 7 = 22 bytes.
            for (std::uint8_t mode : {0, 1, 6}) {
                Bytes in {mode};
                if (mode & 1) {
                    const std::string hex = pelorin::hex_upper(p.data(), p.size());
                    in.insert(in.end(), hex.begin(), hex.end());
                } else {
                    in.insert(in.end(), p.begin(), p.end());
                }
                out.push_back(in);
            }
        }
    }
    // Mode 2 feeds every packet on one stream in 8-byte pieces (1 + 1 * 7).
    Bytes all {2};
    all.insert(all.end(), stream.begin(), stream.end());
    out.push_back(all);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Optional arguments: the number of mutated rounds (20000 by default) and a time budget in
    // seconds (20 by default); the loop stops at whichever comes first.
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    const auto budget = std::chrono::seconds(argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20);
    const auto start = std::chrono::steady_clock::now();
    const auto corpus = seeds();
    for (const auto &s : corpus)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    // A fixed seed makes every run mutate the same inputs in the same way.
    std::mt19937 rng(20240305);
    long done = 0;
    for (; done < rounds && std::chrono::steady_clock::now() - start < budget; ++done) {
        Bytes in = corpus[rng() % corpus.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits && !in.empty(); ++e) {
            const std::size_t at = rng() % in.size();
            switch (rng() % 5) {
            case 0:
                in[at] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                in[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 2: // a length or count field: extreme values
                for (std::size_t k = at; k < at + 4 && k < in.size(); ++k)
                    in[k] = (rng() & 1) ? 0xFF : 0x7F;
                break;
            case 3:
                // Truncation keeps at least one byte, since `at` is below the size.
                in.resize(at + 1);
                break;
            default:
                // Copies up to 64 bytes from the start of the input in at position `at`.
                in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin(),
                    in.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at, 64)));
                break;
            }
        }
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    std::printf("%zu seeds and %ld mutated inputs ran clean\n", corpus.size(), done);
    return 0;
}
