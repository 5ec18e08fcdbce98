// The web gateway transport against the HTTP gateway simulator: the posted form byte for byte, answers
// handled inside the post, keep-alives that collect waiting packets, and broken responses.
#include "fixture.h"

#include <cstdlib>
#include <regex>

using namespace testkit;
using sim::Received;

namespace {

// Each test gets a fresh simulator, and SetUp points the library's gateway port at it and switches
// gateway mode on. TearDown disconnects before switching gateway mode off, so the next test starts
// in direct mode with no session.
class GatewayTest : public ::testing::Test
{
protected:
    // Gives the library its port in SetUp. The tests read its request list and packet log and
    // install responders and raw responses on it.
    sim::HttpGateway hg;

    void SetUp() override
    {
        // Straight to the simulator, whatever proxy the environment names.
        for (const char *v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        setenv("no_proxy", "*", 1);
        shorten_timings(0);
        // This must be set before connect, because the login post goes to this port.
        // NobodyListening overrides it after SetUp and before connecting.
        pelorin::tunables().gateway_port = hg.port();
        // Calls Sms_Proxy with type 0 and an empty host, so a proxy setting left by an earlier
        // test does not carry into the posts.
        Sms_Proxy(0, "", 1080, nullptr, nullptr);
        Sms_UseGateway(1);
    }
    void TearDown() override
    {
        // Disconnects first, while the transport the session was opened with is still selected.
        Sms_DisConnect();
        Sms_UseGateway(0);
    }
    // Returns Sms_Connect's code, which is 0 on success. The seconds argument is passed through as
    // its timeout.
    static int connect(int seconds = 2) { return Sms_Connect("127.0.0.1", 1001, "test", "1234", seconds, nullptr); }
};

} // namespace

TEST_F(GatewayTest, ConnectPostsEachPacketAsAForm)
{
    ASSERT_EQ(connect(), 0) << "answers handled inside the post must not be lost";
    const auto requests = hg.requests();
    const auto packets = hg.log().all();
    // Connect sends four packets, each in its own request, so requests and logged packets pair up
    // by index.
    ASSERT_EQ(requests.size(), 4u);
    ASSERT_EQ(packets.size(), 4u);
    const std::uint8_t commands[] = {1, 53, 39, 239};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto &req = requests[i];
        const auto &p = packets[i];
        EXPECT_EQ(p.cmd(), commands[i]);
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.target, "/GateWay/GateWay.asp");
        EXPECT_EQ(req.version, "HTTP/1.0");
        EXPECT_EQ(req.headers.at("content-type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(std::regex_match(req.headers.at("user-agent"), std::regex("Pelorin--?[0-9]+")))
            << req.headers.at("user-agent");
        // The length field is ten zero-padded decimal digits plus room for the NUL. Its value
        // counts hex digits: two for each byte of the 28-byte header plus the body as sent. For
        // example, a 12-byte wire body gives 2 × 40 = 80.
        char length[11];
        std::snprintf(length, sizeof length, "%010zu", 2 * (28 + p.wire_body.size()));
        Bytes wire = p.header;
        wire.insert(wire.end(), p.wire_body.begin(), p.wire_body.end());
        EXPECT_EQ(req.body, "SMS=KORVANGATEWAY002" + std::string(length) + sim::hex(wire) + "&Submit=%CC%E1%BD%BB");
    }
    // Offset 20 skips "SMS=" (4) and the tag (16), which lands on the length field. 80 = 2 × (28 +
    // 12).
    EXPECT_EQ(requests[1].body.substr(20, 10), "0000000080") << "an 8-byte request goes out as 12 bytes";
    // 62 = 2 × (28 + 3), where 3 is the size of the compressed empty body shown in the codec
    // tests.
    EXPECT_EQ(requests[2].body.substr(20, 10), "0000000062") << "the empty word-list request";

    // The session keeps working over the gateway after connect. The values expected here are the
    // simulator's answers.
    int id = 0;
    EXPECT_EQ(Sms_Send3("", "13812345678", "via the web", "", &id), 1);
    EXPECT_EQ(id, 1000);
    EXPECT_EQ(Sms_KYSms(), 100);
}

TEST_F(GatewayTest, KeepAliveCollectsWaitingPackets)
{
    pelorin::tunables().gateway_keepalive = 300ms;
    ASSERT_EQ(connect(), 0);
    // The pushed packet answers no request the test makes, so only a later post can bring it back
    // in its response.
    hg.push(sim::packet(53, sim::inbox_answer({{"13800000001", "waiting"}})));
    char phone[32], text[256], time[32];
    // Sms_Get gives -1 while the inbox is empty and 0 once the only unread message has been taken.
    EXPECT_EQ(poll_until([&] { return Sms_Get(phone, text, time); }, -1), 0);
    EXPECT_STREQ(text, "waiting");
    const auto ka = hg.log().of(100);
    ASSERT_FALSE(ka.empty());
    EXPECT_EQ(ka[0].uid(), 7u);
    EXPECT_EQ(ka[0].body.size(), 4u);
}

// Each case replaces the HTTP response to the next post. -2 is expected where the answer cannot be
// recovered; 100 where the packet still decodes.
TEST_F(GatewayTest, BrokenResponses)
{
    ASSERT_EQ(connect(1), 0);
    using Raw = std::function<std::optional<std::string>(const Bytes &answers)>;
    auto ok = [](const std::string &content) {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
    };
    auto tagged = [](const Bytes &b) { return "KORVANGATEWAY002" + sim::hex(b); };
    // A 28-byte header with command 101, flag 1, plain length 8 at offset 16 and wire length 2 at
    // offset 20, followed by a 2-byte body. The codec tests show the deframer drops such a packet
    // and keeps framing, so the real answer placed after it is still read.
    Bytes bad_lzo(28, 0);
    bad_lzo[0] = 101;
    bad_lzo[1] = 1;
    sim::put32(&bad_lzo[16], 8);
    sim::put32(&bad_lzo[20], 2);
    bad_lzo.push_back(0x11);
    bad_lzo.push_back(0x00);
    struct Case
    {
        const char *what;
        Raw raw;
        int expected;
    };
    const Case cases[] = {
        {"no tag", [&](const Bytes &a) { return ok(sim::hex(a)); }, -2},
        {"status 500", [&](const Bytes &a) { return "HTTP/1.0 500 Oops\r\nContent-Length: 0\r\n\r\n" + tagged(a); },
            -2},
        {"lower-case hex",
            [&](const Bytes &a) {
                // The loop lowers every A–F, including those in the tag, so the tag is rebuilt
                // from the literal and only the hex part after its 16 characters is kept.
                std::string t = tagged(a);
                for (auto &c : t)
                    c = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
                return ok("KORVANGATEWAY002" + t.substr(16));
            },
            100},
        {"a body that does not decompress, then the answer",
            [&](const Bytes &a) {
                Bytes both = bad_lzo;
                both.insert(both.end(), a.begin(), a.end());
                return ok(tagged(both));
            },
            100},
        {"a packet running past the end", [&](const Bytes &a) { return ok(tagged(Bytes(a.begin(), a.end() - 3))); },
            -2},
        {"non-hex after the packet", [&](const Bytes &a) { return ok(tagged(a) + "Z1<html>"); }, 100},
        {"odd number of digits", [&](const Bytes &a) { return ok(tagged(a) + "A"); }, 100},
        {"Content-Length beyond the body",
            [&](const Bytes &a) { return "HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n" + tagged(a); }, -2},
        {"Content-Length of 2^31",
            [&](const Bytes &a) { return "HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n" + tagged(a); }, -2},
        {"a header length of 0xFFFFFFFF",
            [&](const Bytes &) {
                // All 28 header bytes are 0xFF apart from the command, so both length fields read
                // 0xFFFFFFFF and there is no body.
                Bytes h(28, 0xFF);
                h[0] = 37;
                return ok(tagged(h));
            },
            -2},
        {"no status line at all", [&](const Bytes &) { return std::string("garbage\r\n\r\n"); }, -2},
    };
    // The session is never reconnected between cases, so a failing case must leave it usable for
    // the next one and for the check after the loop.
    for (const auto &c : cases) {
        // The lambda holds a reference to an element of cases, which outlives the loop. It is
        // replaced on the next iteration and removed after the loop.
        hg.raw_response([&](const sim::HttpRequest &, const Bytes &answers) { return c.raw(answers); });
        EXPECT_EQ(Sms_KYSms(), c.expected) << c.what;
    }
    // nullptr returns the simulator to its normal responses.
    hg.raw_response(nullptr);
    EXPECT_EQ(Sms_KYSms(), 100) << "the session carries on";
}

TEST_F(GatewayTest, DisconnectOrderInAResponse)
{
    ASSERT_EQ(connect(), 0);
    Bytes order(8, 0);
    sim::put32(&order[4], 7);
    // The order carries 7 at offset 4. The handler tests show an order only ends the session when
    // that word equals the logged-in user id.
    hg.responder().on(37, [order](const Received &) { return sim::Reply::of(sim::packet(255, order)); });
    EXPECT_EQ(Sms_KYSms(), -1);
    // The session stays ended for later calls, yet disconnecting still returns 0.
    EXPECT_EQ(Sms_GetMaxLen(), -1);
    EXPECT_EQ(Sms_DisConnect(), 0);
}

TEST_F(GatewayTest, NobodyListening)
{
    // No server listens on the free port, so the first post fails.
    pelorin::tunables().gateway_port = sim::free_port();
    EXPECT_EQ(connect(1), -2) << "opening the gateway makes no connection; the login post finds nobody";
}
