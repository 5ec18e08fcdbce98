// Proxy handshakes through the Debian proxies (dante, microsocks, tinyproxy) and through scripted proxies for
// the forms and faults the real ones cannot produce.
#include "fixture.h"

using namespace testkit;
using Step = sim::FakeProxy::Step;

namespace {

// Each value keeps only its low eight bits, so computed ints such as the two halves of a port can
// be passed without casts.
Bytes bytes(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Copies the characters with no terminating zero, the way names and HTTP lines appear inside
// handshakes.
Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class ProxyTest : public SessionTest
{
protected:
    // The gateway port in big-endian order, as SOCKS requests carry it; port 0x1F90 gives the
    // bytes 1F 90.
    Bytes port_be() const { return bytes({gw.port() >> 8, gw.port() & 0xFF}); }
    // The proxy itself is always on loopback; host is the destination the client names to the
    // proxy, so a scripted case can pass a name such as no..such and see how it is encoded.
    int connect_via(int kind, std::uint16_t port, const char *user, const char *pass, const char *host = "127.0.0.1")
    {
        EXPECT_EQ(Sms_Proxy(kind, "127.0.0.1", port, user, pass), 0);
        return Sms_Connect(host, 1001, "test", "1234", 3, nullptr);
    }
    // A session through the proxy is usable, and survives the server dropping it.
    void expect_usable()
    {
        int id = 0;
        EXPECT_EQ(Sms_Send("13812345678", "via proxy", &id), 1);
        const int before = gw.connections();
        // A graceful close of the live connection forces the client to dial again, through the
        // same proxy settings.
        gw.drop(false);
        ASSERT_TRUE(gw.wait_connections(before + 1));
        // The send is polled because it can run before the worker has reconnected; the login count
        // then shows the session resumed without logging in again.
        EXPECT_EQ(poll_until([&] { return Sms_Send("13812345678", "again", &id); }, -2), 1);
        EXPECT_EQ(gw.log().of(1).size(), 1u) << "no second login";
    }
};

} // namespace

// Runs each installed proxy program against the gateway; per the case labels, kinds 1 to 4 are
// SOCKS 4, SOCKS 4A, SOCKS 5 and HTTP CONNECT.
TEST_F(ProxyTest, RealProxies)
{
    struct Case
    {
        const char *what;
        // Starts the proxy process, or returns null and writes the reason into the string.
        std::function<std::unique_ptr<sim::ProxyProcess>(std::string *)> start;
        int kind;
        const char *user, *pass;
        int expected;
    };
    // Captured by the tinyproxy cases, whose ConnectPort setting admits CONNECT only to this port.
    const std::uint16_t target = gw.port();
    const Case cases[] = {
        {"dante, SOCKS 4", [](std::string *why) { return sim::ProxyProcess::danted(why); }, 1, nullptr, nullptr, 0},
        {"dante, SOCKS 4A kind with a dotted host", [](std::string *why) { return sim::ProxyProcess::danted(why); }, 2,
            nullptr, nullptr, 0},
        {"dante, SOCKS 5", [](std::string *why) { return sim::ProxyProcess::danted(why); }, 3, nullptr, nullptr, 0},
        {"microsocks without auth, user set: method 0",
            [](std::string *why) { return sim::ProxyProcess::microsocks("", "", why); }, 3, "u1", "p1", 0},
        {"microsocks with auth", [](std::string *why) { return sim::ProxyProcess::microsocks("u1", "p1", why); }, 3,
            "u1", "p1", 0},
        {"microsocks, wrong password", [](std::string *why) { return sim::ProxyProcess::microsocks("u1", "p1", why); },
            3, "u1", "bad", -1},
        {"microsocks with auth, no user given",
            [](std::string *why) { return sim::ProxyProcess::microsocks("u1", "p1", why); }, 3, nullptr, nullptr, -1},
        {"tinyproxy", [target](std::string *why) { return sim::ProxyProcess::tinyproxy(target, "", why); }, 4, nullptr,
            nullptr, 0},
        {"tinyproxy with Basic auth",
            [target](std::string *why) { return sim::ProxyProcess::tinyproxy(target, "u1 p1", why); }, 4, "u1", "p1",
            0},
        {"tinyproxy, wrong password",
            [target](std::string *why) { return sim::ProxyProcess::tinyproxy(target, "u1 p1", why); }, 4, "u1", "no",
            -1},
        {"tinyproxy refusing the port",
            [](std::string *why) { return sim::ProxyProcess::tinyproxy(sim::free_port(), "", why); }, 4, nullptr,
            nullptr, -1},
    };
    for (const auto &c : cases) {
        std::string why;
        auto proxy = c.start(&why);
        // GTEST_SKIP returns from the test body, so a missing program also skips every case after
        // it.
        if (!proxy)
            GTEST_SKIP() << c.what << ": " << why;
        // Cleared so that the single login counted in expect_usable is this case's own.
        gw.log().clear();
        EXPECT_EQ(connect_via(c.kind, proxy->port(), c.user, c.pass), c.expected) << c.what << "\n" << proxy->log();
        if (c.expected == 0)
            expect_usable();
        // Each case ends the session so the next one sets a new proxy and logs in afresh; the
        // proxy object then goes out of scope, stopping its process.
        Sms_DisConnect();
    }
}

// FakeProxy scripts check the exact bytes the client sends, replies no real proxy produces, and
// failures mid-handshake. Each Step reads a fixed count or up to a blank line, then writes its
// reply, optionally byte by byte, and optionally closes.
TEST_F(ProxyTest, ScriptedHandshakes)
{
    // An eight-byte SOCKS 4 reply with code 90, the granted status; the refused case uses 91.
    const Bytes ok4 = bytes({0, 90, 0, 0, 0, 0, 0, 0});
    // A ten-byte SOCKS 5 success reply with an IPv4 bound address.
    const Bytes ok5 = bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 0});
    const Bytes host = text("127.0.0.1");
    // The SOCKS 5 CONNECT by domain name: 5 header bytes, the 9-byte host and 2 port bytes make
    // 16, the count every SOCKS 5 script reads in its last step.
    const Bytes connect5 = cat({bytes({5, 1, 0, 3, 9}), host, port_be()});
    const std::string connect_line = "CONNECT 127.0.0.1:" + std::to_string(gw.port()) + " HTTP/1.0\r\n";
    struct Case
    {
        const char *what;
        std::vector<Step> script;
        int kind;
        const char *user, *pass, *server;
        int expected;
        // The exact bytes expected in the first handshake; empty means they are not compared.
        Bytes handshake;
    };
    // Read counts match the requests. SOCKS 4 is 2 + 2 port + 4 address + 1 empty user id = 9, and
    // the 4A form adds the 8-byte name and its zero for 18. A SOCKS 5 greeting is 3 bytes with one
    // method and 4 with two, and the user-password request is 1 + 1 + 2 + 1 + 2 = 7.
    const Case cases[] = {
        {"SOCKS 4", {{9, false, ok4}}, 1, nullptr, nullptr, "127.0.0.1", 0,
            cat({bytes({4, 1}), port_be(), bytes({127, 0, 0, 1, 0})})},
        {"SOCKS 4A for a name that does not resolve", {{18, false, ok4}}, 1, nullptr, nullptr, "no..such", 0,
            cat({bytes({4, 1}), port_be(), bytes({0, 0, 0, 1, 0}), text("no..such"), bytes({0})})},
        {"SOCKS 4 refused (91)", {{9, false, bytes({0, 91, 0, 0, 0, 0, 0, 0})}}, 1, nullptr, nullptr, "127.0.0.1", -1,
            {}},
        {"SOCKS 5 greeting answered with method 0 while a user is set", {{4, false, bytes({5, 0})}, {16, false, ok5}},
            3, "u1", "p1", "127.0.0.1", 0, cat({bytes({5, 2, 0, 2}), connect5})},
        {"SOCKS 5 with user and password", {{4, false, bytes({5, 2})}, {7, false, bytes({1, 0})}, {16, false, ok5}}, 3,
            "u1", "p1", "127.0.0.1", 0, cat({bytes({5, 2, 0, 2, 1, 2}), text("u1"), bytes({2}), text("p1"), connect5})},
        {"SOCKS 5 without a user", {{3, false, bytes({5, 0})}, {16, false, ok5}}, 3, nullptr, nullptr, "127.0.0.1", 0,
            cat({bytes({5, 1, 0}), connect5})},
        {"SOCKS 5 authentication refused", {{4, false, bytes({5, 2})}, {7, false, bytes({1, 1}), false, true}}, 3, "u1",
            "p1", "127.0.0.1", -1, {}},
        {"SOCKS 5 no acceptable method", {{3, false, bytes({5, 0xFF})}}, 3, nullptr, nullptr, "127.0.0.1", -1, {}},
        {"SOCKS 5 reply with a domain address",
            {{3, false, bytes({5, 0})}, {16, false, cat({bytes({5, 0, 0, 3, 3}), text("abc"), bytes({0, 1})})}}, 3,
            nullptr, nullptr, "127.0.0.1", 0, {}},
        {"SOCKS 5 reply with an IPv6 address",
            {{3, false, bytes({5, 0})}, {16, false, cat({bytes({5, 0, 0, 4}), Bytes(16, 0), bytes({0, 1})})}}, 3,
            nullptr, nullptr, "127.0.0.1", 0, {}},
        {"SOCKS 5 reply split into single bytes", {{3, false, bytes({5, 0}), true}, {16, false, ok5, true}}, 3, nullptr,
            nullptr, "127.0.0.1", 0, {}},
        {"SOCKS 5 proxy closing mid-handshake", {{3, false, {}, false, true}}, 3, nullptr, nullptr, "127.0.0.1", -1,
            {}},
        {"HTTP, lower-case status line", {{0, true, text("http/1.1 200 ok\r\n\r\n")}}, 4, nullptr, nullptr, "127.0.0.1",
            0, text(connect_line + "\r\n")},
        {"HTTP with Basic authentication", {{0, true, text("HTTP/1.0 200 Connection established\r\n\r\n")}}, 4, "u1",
            "p1", "127.0.0.1", 0, text(connect_line + "Proxy-Authorization: Basic dTE6cDE=\r\n\r\n")},
        {"HTTP 407", {{0, true, text("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"), false, true}}, 4, "u1",
            "bad", "127.0.0.1", -1, {}},
        {"HTTP reply in single bytes", {{0, true, text("HTTP/1.1 200 OK\r\n\r\n"), true}}, 4, nullptr, nullptr,
            "127.0.0.1", 0, {}},
        {"HTTP reply header beyond 256 bytes",
            {{0, true, text("HTTP/1.1 200 OK\r\nVia: " + std::string(400, 'v') + "\r\n\r\n")}}, 4, nullptr, nullptr,
            "127.0.0.1", 0, {}},
    };
    for (const auto &c : cases) {
        // A fresh proxy per case relays every accepted connection to the gateway whatever the
        // handshake names, so even the unresolvable name reaches it.
        sim::FakeProxy proxy(c.script, gw.port());
        gw.log().clear();
        EXPECT_EQ(connect_via(c.kind, proxy.port(), c.user, c.pass, c.server), c.expected) << c.what;
        if (c.expected == 0) {
            // Exactly one login reached the gateway, so the relayed stream after the handshake
            // arrived intact.
            EXPECT_EQ(gw.log().of(1).size(), 1u) << c.what << ": the login went through untouched";
            const int before = gw.connections();
            // A reset rather than a close, so the client must dial again through the proxy with a
            // full second handshake.
            gw.drop(true);
            ASSERT_TRUE(gw.wait_connections(before + 1)) << c.what;
            int id = 0;
            EXPECT_EQ(poll_until([&] { return Sms_Send("13812345678", "x", &id); }, -2), 1) << c.what;
            const auto shakes = proxy.handshakes();
            // Failed handshakes are recorded too, so two entries show the reconnection went
            // through the proxy.
            ASSERT_GE(shakes.size(), 2u) << c.what << ": the reconnection went through the proxy again";
            if (!c.handshake.empty()) {
                EXPECT_EQ(sim::hex(shakes[0]), sim::hex(c.handshake)) << c.what;
                // The second handshake must repeat the first byte for byte.
                EXPECT_EQ(shakes[1], shakes[0]) << c.what;
            }
        }
        Sms_DisConnect();
    }
}
