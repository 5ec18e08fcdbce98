// Pelorin figures: packets encoded and decoded per second (LZO and plain) against memcpy of the same bytes,
// Sms_Send3 round trips per second against the gateway simulator on loopback, and the resident memory that
// a connected session adds. The simulator runs in a child process so that it is not counted.
#include "codec.h"
#include "pelorin.h"
#include "requests.h"
#include "sim/sim.h"
#include "tunables.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Port of the simulator in the child process. It is filled from the pipe before any benchmark or
// Sms_Connect runs.
std::uint16_t g_port = 0;

// A send request of n records with typical texts: what the client sends most.
pelorin::Bytes send_request(std::size_t n)
{
    std::vector<pelorin::SendRecord> records;
    for (std::size_t i = 0; i < n; ++i)
        records.push_back({0, 1001, 7, "", "1381234567" + std::to_string(i % 10),
            "Your order " + std::to_string(1000 + i) + " has shipped. Thank you for shopping with us.", {}});
    return *pelorin::send_body(records);
}

// Counts one item per iteration and iterations x body size bytes, so the memcpy, encode and decode
// rates are directly comparable.
void report(benchmark::State &state, std::size_t bytes)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The floor: copies the body behind a header-sized gap. DoNotOptimize and ClobberMemory keep the
// compiler from dropping the copy.
void BM_Memcpy(benchmark::State &state)
{
    const auto body = send_request(static_cast<std::size_t>(state.range(0)));
    pelorin::Bytes out(body.size() + pelorin::kHeaderSize);
    for (auto _ : state) {
        std::memcpy(out.data() + pelorin::kHeaderSize, body.data(), body.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state, body.size());
}

void BM_EncodeLzo(benchmark::State &state)
{
    const auto body = send_request(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pelorin::encode_packet(pelorin::cmd::kSend, 7, body));
    report(state, body.size());
}

// Builds an uncompressed packet by hand: a header zeroed except for the command in byte 0 and the
// body length at offset 16, followed by the body.
void BM_EncodePlain(benchmark::State &state)
{
    const auto body = send_request(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Members not named in the braces are zero-initialised, so only byte 0 is set here.
        std::uint8_t head[pelorin::kHeaderSize] = {pelorin::cmd::kSend};
        pelorin::put_u32(head + 16, static_cast<std::uint32_t>(body.size()));
        pelorin::Bytes p;
        p.reserve(sizeof head + body.size());
        p.insert(p.end(), head, head + sizeof head);
        p.insert(p.end(), body.begin(), body.end());
        benchmark::DoNotOptimize(p.data());
    }
    report(state, body.size());
}

// Deframes a ready-made wire packet each iteration; the simulator's last argument asks for a plain
// packet when `compressed` is false. One Deframer is fed the whole packet and asked for one packet
// each time, so it should be left empty after each iteration.
void decode(benchmark::State &state, bool compressed)
{
    const auto body = send_request(static_cast<std::size_t>(state.range(0)));
    const auto wire = sim::packet(pelorin::cmd::kSend, body, 7, !compressed);
    pelorin::Deframer d;
    for (auto _ : state) {
        d.feed(wire.data(), wire.size());
        pelorin::Packet p;
        if (d.next(&p) != pelorin::Deframer::Result::Packet)
            state.SkipWithError("packet did not decode");
        benchmark::DoNotOptimize(p.body.data());
    }
    report(state, body.size());
}

void BM_DecodeLzo(benchmark::State &state)
{
    decode(state, true);
}
void BM_DecodePlain(benchmark::State &state)
{
    decode(state, false);
}

// Each iteration is a full request and answer over the session that main connected. It stops at
// the first failure, and `id` receives the call's output.
void BM_Send3RoundTrip(benchmark::State &state)
{
    int id = 0;
    for (auto _ : state) {
        if (Sms_Send3("", "13812345678", "Your order has shipped.", "", &id) != 1) {
            state.SkipWithError("Sms_Send3 failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The argument is the number of records in the request: 1 or 10.
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(10);
BENCHMARK(BM_EncodeLzo)->Arg(1)->Arg(10);
BENCHMARK(BM_EncodePlain)->Arg(1)->Arg(10);
BENCHMARK(BM_DecodeLzo)->Arg(1)->Arg(10);
BENCHMARK(BM_DecodePlain)->Arg(1)->Arg(10);
// Uses real time, because a round trip mostly waits on the socket rather than on this process's
// CPU.
BENCHMARK(BM_Send3RoundTrip)->UseRealTime();

// VmRSS in KiB, or -1 if the line is not found; stol skips the blanks after the colon.
long rss_kib()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The pipe carries the simulator's port to the parent, which blocks on it until the gateway
    // exists.
    int ready[2];
    if (pipe(ready) != 0)
        return 1;
    const pid_t child = fork();
    // The child builds the gateway, sends its port, then sleeps in pause() until the parent's
    // SIGTERM ends it. Its memory never shows in the parent's RSS.
    if (child == 0) {
        sim::TcpGateway gw;
        const std::uint16_t port = gw.port();
        if (write(ready[1], &port, sizeof port) != sizeof port)
            _exit(1);
        pause(); // until the parent ends it
        _exit(0);
    }
    if (read(ready[0], &g_port, sizeof g_port) != sizeof g_port)
        return 1;

    // The port must be set before Sms_Connect, which is called with 127.0.0.1.
    pelorin::tunables().server_port = g_port;
    // RSS before and right after connecting; the difference is the session's cost.
    const long before = rss_kib();
    const int rc = Sms_Connect("127.0.0.1", 1001, "bench", "secret", 10, nullptr);
    const long connected = rss_kib();
    std::printf("Sms_Connect: %d; resident memory %ld KiB before, %ld KiB connected (+%ld KiB for the session)\n", rc,
        before, connected, connected - before);

    // Benchmark flags are parsed only after the session is up, so BM_Send3RoundTrip runs on a
    // connected client.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Disconnects first, then ends the simulator and reaps it so that no zombie is left.
    Sms_DisConnect();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 0;
}
