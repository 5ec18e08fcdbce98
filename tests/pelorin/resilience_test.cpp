// Dropped connections, server disconnect orders, garbage and silence: the session repairs itself or ends
// cleanly, and the calling process neither crashes nor hangs.
#include "fixture.h"

using namespace testkit;
using sim::Received;
using sim::Reply;

namespace {

// Returns the first n bytes of a packet; n must not exceed its size.
Bytes half(const Bytes &p, std::size_t n)
{
    return Bytes(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

// Whichever way the connection breaks, the client must reconnect on its own, keep the user id from
// its one login, and deliver nothing from a partial packet.
TEST_F(SessionTest, DroppedConnectionIsRepairedWithoutLoggingInAgain)
{
    const Bytes inbox = sim::packet(53, sim::inbox_answer({{"13800000001", std::string(150, 'm')}}));
    // The length word at offset 16, which the gateway's parser also reads as the plain length, is
    // set to its largest value.
    Bytes oversized = sim::packet(53, sim::le32(0));
    sim::put32(&oversized[16], 0xFFFFFFFF);
    // 64 KiB of pseudo-random bytes from a fixed formula, so every run sends the same garbage.
    Bytes garbage(65536);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    struct Case
    {
        const char *what;
        Bytes before_drop;
        bool reset;
        bool drop;
    };
    // half(inbox, 10) ends inside the 28-byte header, and half(inbox, 40) carries the header plus
    // 12 body bytes. The last two cases have no drop, so the client itself must abandon the
    // stream.
    const Case cases[] = {
        {"closed", {}, false, true},
        {"reset", {}, true, true},
        {"closed after half a header", half(inbox, 10), false, true},
        {"reset after half a body", half(inbox, 40), true, true},
        {"impossible body length", oversized, false, false},
        {"a flood of garbage", garbage, false, false},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(connect(), 0) << c.what;
        const int connections = gw.connections();
        const std::size_t logins = gw.log().of(1).size();
        if (!c.before_drop.empty())
            gw.push(c.before_drop);
        if (c.drop)
            gw.drop(c.reset);
        // The next accepted connection is the client's reconnection.
        ASSERT_TRUE(gw.wait_connections(connections + 1)) << c.what;
        int id = 0;
        EXPECT_EQ(poll_until([&] { return Sms_Send("13812345678", "after", &id); }, -2, 5s), 1) << c.what;
        const auto send = gw.log().of(101).back();
        // uid 7 is the one the default login answer granted.
        EXPECT_EQ(send.uid(), 7u) << c.what << ": the old user id goes on";
        EXPECT_EQ(send.connection, gw.connections()) << c.what;
        EXPECT_EQ(gw.log().of(1).size(), logins) << c.what << ": no second login";
        char phone[32], text[256], time[32];
        // -1 here means the inbox is empty: the half-sent message must not surface.
        EXPECT_EQ(Sms_Get(phone, text, time), -1) << c.what << ": nothing half-received was delivered";
    }
}

// With the backoff at a minute, the call succeeds quickly only if it makes the worker dial at
// once.
TEST_F(SessionTest, RequestBetweenConnectionsDialsAtOnce)
{
    // The worker waits this long before dialling again after a connection that carried nothing.
    pelorin::tunables().backoff_min = pelorin::tunables().backoff_max = 60s;
    struct Case
    {
        const char *what;
        int (*call)();
        int expected;
    };
    const Case cases[] = {
        {"balance", [] { return Sms_KYSms(); }, 100},
        {"send",
            [] {
                int id = 0;
                return Sms_Send3("", "13812345678", "x", "", &id);
            },
            1},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(connect(5), 0) << c.what;
        // Connections are numbered from 1, so first + 1 is the connection that gets hung up and
        // first + 2 is the one the call uses.
        const int first = gw.connections();
        // The gateway restarts: it closes the logged-in connection and hangs up on the next one at once.
        gw.hang_up_next(1);
        gw.drop(false);
        ASSERT_TRUE(gw.wait_closed_by_client(first + 1)) << c.what;
        // Gives the worker time to settle into its backoff wait before the call.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(gw.log().all().back().connection, first + 2) << c.what << ": on a connection of its own";
        EXPECT_EQ(gw.log().of(1).size(), 1u) << c.what << ": no second login";
        Sms_DisConnect();
        gw.log().clear();
    }
}

// A send answer and an unsolicited plain inbox packet arrive joined, one byte per millisecond, so
// the client must rebuild both packets from many tiny reads.
TEST_F(SessionTest, DripFedAndJoinedPackets)
{
    ASSERT_EQ(connect(), 0);
    Reply r;
    r.packets = {sim::packet(101, sim::send_answer({{0, 42, ""}})),
        sim::packet(53, sim::inbox_answer({{"13800000001", "joined"}}), 7, true)};
    r.drip = true;
    gw.responder().on(101, [r](const Received &) { return r; });
    int id = 0;
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), 1);
    EXPECT_EQ(id, 42);
    char phone[32], text[256], time[32];
    EXPECT_EQ(poll_until([&] { return Sms_Get(phone, text, time); }, -1), 0);
    EXPECT_STREQ(text, "joined");
}

// A disconnect order carries a user id at body offset 4: 8 belongs to another user, 7 to this
// session.
TEST_F(SessionTest, ServerDisconnectOrder)
{
    ASSERT_EQ(connect(), 0);
    Bytes order(8, 0);
    sim::put32(&order[4], 8);
    gw.push(sim::packet(255, order));
    sim::put32(&order[4], 7);
    const Bytes ours = sim::packet(255, order);
    // Another user's order is ignored: the session answers as before.
    EXPECT_EQ(Sms_KYSms(), 100);
    gw.push(ours);
    // The order takes effect asynchronously, so GetMaxLen is polled until it reports -1.
    EXPECT_EQ(poll_until([] { return Sms_GetMaxLen(); }, 70), -1);
    int id = 0;
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), -1);
    EXPECT_EQ(Sms_DisConnect(), 0);
    EXPECT_EQ(connect(), 0) << "a later connect starts over";
}

// The balance request is answered with a disconnect order for uid 7, so the waiting call must fail
// instead of waiting for a reply that never comes.
TEST_F(SessionTest, DisconnectOrderWhileARequestWaits)
{
    ASSERT_EQ(Sms_Connect("127.0.0.1", 1001, "test", "1234", 5, nullptr), 0);
    Bytes order(8, 0);
    sim::put32(&order[4], 7);
    gw.responder().on(37, [order](const Received &) { return Reply::of(sim::packet(255, order)); });
    EXPECT_EQ(Sms_KYSms(), -1) << "the session ended under the waiting request";
}

TEST_F(SessionTest, KeepAliveAfterQuiet)
{
    pelorin::tunables().keepalive = 300ms;
    ASSERT_EQ(connect(), 0);
    // With a 300 ms keep-alive, a quiet session sends command 100 on its first connection, with
    // uid 7 and a 4-byte body.
    ASSERT_TRUE(gw.log().wait_count(100, 1));
    const auto ka = gw.log().of(100).at(0);
    EXPECT_EQ(ka.uid(), 7u);
    EXPECT_EQ(ka.body.size(), 4u);
    EXPECT_EQ(ka.connection, 1);
}

TEST_F(SessionTest, SilenceAfterASendReconnectsAndSendsAKeepAlive)
{
    pelorin::tunables().silence = 300ms;
    ASSERT_EQ(connect_settled(2), 0);
    silent(101);
    int id = 0;
    // With 300 ms of silence allowed and no answer to sends, the send gives -2; the client then
    // reconnects and sends a keep-alive without logging in again.
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), -2);
    ASSERT_TRUE(gw.log().wait([](const std::vector<Received> &all) {
        return std::any_of(
            all.begin(), all.end(), [](const Received &r) { return r.cmd() == 100 && r.connection >= 2; });
    }));
    EXPECT_EQ(gw.log().of(1).size(), 1u);
}

TEST_F(SessionTest, ServerGoneForGood)
{
    // A gateway of its own, so destroying it leaves nothing listening on the session's port.
    auto gone = std::make_unique<sim::TcpGateway>();
    shorten_timings(gone->port());
    ASSERT_EQ(Sms_Connect("127.0.0.1", 1001, "test", "1234", 1, nullptr), 0);
    gone.reset(); // closes every socket; the worker keeps dialling a closed port
    int id = 0;
    // With the port closed for good, the send returns -2 instead of hanging, and disconnect still
    // returns 0.
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), -2);
    EXPECT_EQ(Sms_DisConnect(), 0);
}
