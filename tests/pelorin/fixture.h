// A logged-in session against the TCP gateway simulator, with the timings shortened for tests.
#pragma once

#include "pelorin.h"
#include "sim/sim.h"
#include "tunables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace testkit {

using namespace std::chrono_literals;
using sim::Bytes;

// One record of a send request, as the server sees it.
struct Record
{
    std::int32_t filtered, one_a, one_b, zero, account, uid;
    std::string subno, tag, phone, content;
    std::uint16_t time[8];
    bool tail_zero;
};

inline std::string field(const std::uint8_t *p, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && p[len])
        ++len;
    return {reinterpret_cast<const char *>(p), len};
}

inline std::vector<Record> records(const sim::Received &r)
{
    std::vector<Record> out;
    const auto &b = r.body;
    if (b.size() < 4)
        return out;
    const std::uint32_t n = sim::get32(b.data());
    EXPECT_EQ(b.size(), 4 + n * 332u);
    for (std::uint32_t i = 0; i < n && 4 + (i + 1) * 332 <= b.size(); ++i) {
        const std::uint8_t *p = b.data() + 4 + std::size_t {i} * 332;
        Record rec {};
        auto i32 = [&](int off) { return static_cast<std::int32_t>(sim::get32(p + off)); };
        rec.filtered = i32(0);
        rec.one_a = i32(4);
        rec.one_b = i32(8);
        rec.zero = i32(12);
        rec.account = i32(16);
        rec.uid = i32(20);
        rec.subno = field(p + 24, 32);
        rec.tag = field(p + 56, 32);
        rec.phone = field(p + 88, 32);
        rec.content = field(p + 120, 180);
        for (int k = 0; k < 8; ++k)
            rec.time[k] = static_cast<std::uint16_t>(p[300 + 2 * k] | (p[301 + 2 * k] << 8));
        rec.tail_zero = std::all_of(p + 316, p + 332, [](std::uint8_t c) { return c == 0; });
        out.push_back(rec);
    }
    return out;
}

inline void shorten_timings(std::uint16_t server_port)
{
    auto &t = pelorin::tunables();
    t = pelorin::Tunables {};
    t.server_port = server_port;
    t.backoff_min = 50ms;
    t.backoff_max = 200ms;
    t.connect_wait = 2s;
    t.proxy_wait = 2s;
    t.send_giveup = 2s;
    t.http_timeout = 5s;
}

// Calls fn until it returns something other than `empty`, for at most the timeout.
template<class Fn>
auto poll_until(Fn fn, int empty, std::chrono::milliseconds timeout = 5s)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    int rc = fn();
    while (rc == empty && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        rc = fn();
    }
    return rc;
}

class SessionTest : public ::testing::Test
{
protected:
    sim::TcpGateway gw;

    void SetUp() override
    {
        shorten_timings(gw.port());
        Sms_Proxy(0, "", 1080, nullptr, nullptr);
        Sms_UseGateway(0);
        Sms_SetCMLocation(0);
    }
    void TearDown() override { Sms_DisConnect(); }

public:
    int connect(int seconds = 3, const char *host = "127.0.0.1")
    {
        return Sms_Connect(host, 1001, "test", "1234", seconds, nullptr);
    }
    // Connected, with the answers to the requests that follow the login all handled: the session is
    // ready once the word list is in, and the blocked numbers come after it.
    int connect_settled(int seconds = 3)
    {
        const int rc = Sms_Connect("127.0.0.1", 1001, "test", "1234", seconds, nullptr);
        if (rc == 0)
            Sms_KYSms(); // its answer follows the blocked-number list on the same stream
        return rc;
    }
    void answer_login(const Bytes &body)
    {
        gw.responder().on(1, [body](const sim::Received &) { return sim::Reply::of(sim::packet(1, body)); });
    }
    void answer(std::uint8_t cmd, const Bytes &body)
    {
        gw.responder().on(cmd, [cmd, body](const sim::Received &) { return sim::Reply::of(sim::packet(cmd, body)); });
    }
    void silent(std::uint8_t cmd)
    {
        gw.responder().on(cmd, [](const sim::Received &) { return sim::Reply::none(); });
    }
    std::vector<Record> last_records()
    {
        auto sends = gw.log().of(101);
        return sends.empty() ? std::vector<Record> {} : records(sends.back());
    }
};

} // namespace testkit
