// The exported functions over TCP against the gateway simulator: results, refusals, time-outs and the bytes sent.
#include "fixture.h"

#include <algorithm>
#include <cstring>

using namespace testkit;
using sim::Received;
using sim::Reply;

namespace {

const std::string kLong = "\xB3\xA4\xD0\xC5"; // 长信

// Builds the 108-byte login body the client must send: a fixed 12-byte head ending in the name
// "test", the password cipher text at offset 40, and the account at 104 as little-endian bytes
// 0xE9 0x03, which is 0x03E9 = 1001, the account passed to every connect.
Bytes expected_login_body()
{
    Bytes b(108, 0);
    const std::uint8_t head[] = {0x02, 0, 0, 0, 0x16, 0x27, 0x56, 0x0B, 't', 'e', 's', 't'};
    std::copy(std::begin(head), std::end(head), b.begin());
    const std::string cipher = "68C20A92B451F8B0";
    std::copy(cipher.begin(), cipher.end(), b.begin() + 40);
    b[104] = 0xE9;
    b[105] = 0x03;
    return b;
}

// The first 20 header bytes of a request: the command, eleven fixed bytes, then the uid and the
// plain body length, each as a 32-bit little-endian value.
Bytes header_prefix(std::uint8_t cmd, std::uint32_t uid, std::uint32_t plain)
{
    Bytes h {cmd, 1, 0, 0, 0xFF, 0xAF, 0x56, 0x0B, 2, 0, 0, 0};
    const Bytes u = sim::le32(uid), p = sim::le32(plain);
    h.insert(h.end(), u.begin(), u.end());
    h.insert(h.end(), p.begin(), p.end());
    return h;
}

// Bytes 20 to 23 must equal the size of the body as it went over the wire, which differs from
// `plain` once compressed; bytes 24 to 27 stay zero. `cmd` is streamed as int so a failure names
// the command as a number, not as a character.
void expect_header(const Received &r, std::uint8_t cmd, std::uint32_t uid, std::uint32_t plain)
{
    EXPECT_EQ(Bytes(r.header.begin(), r.header.begin() + 20), header_prefix(cmd, uid, plain)) << int(cmd);
    EXPECT_EQ(sim::get32(&r.header[20]), r.wire_body.size()) << int(cmd);
    EXPECT_EQ(sim::get32(&r.header[24]), 0u) << int(cmd);
    EXPECT_TRUE(r.decompressed) << int(cmd);
}

// Collects the command byte of each logged packet in arrival order, so a test can compare the
// whole request sequence in one assertion.
std::vector<std::uint8_t> commands(const std::vector<Received> &log)
{
    std::vector<std::uint8_t> out;
    out.reserve(log.size());
    for (const auto &r : log)
        out.push_back(r.cmd());
    return out;
}

} // namespace

// The login goes out with uid 0; the three requests after it carry uid 7 from the simulator's
// login answer.
TEST_F(SessionTest, ConnectSendsLoginThenInboxWordsAndBlockedRequests)
{
    ASSERT_EQ(connect(), 0);
    // The last packet is on the wire when connect returns; the simulator may not have read it yet.
    ASSERT_TRUE(gw.log().wait_count(239, 1));
    const auto log = gw.log().all();
    ASSERT_EQ(commands(log), (std::vector<std::uint8_t> {1, 53, 39, 239}));
    expect_header(log[0], 1, 0, 108);
    EXPECT_EQ(log[0].body, expected_login_body());
    // Account 1001 as 0xE9 0x03 0 0, followed by uid 7: the body of both the 53 and the 239
    // request.
    const Bytes account_uid {0xE9, 0x03, 0, 0, 7, 0, 0, 0};
    expect_header(log[1], 53, 7, 8);
    EXPECT_EQ(log[1].body, account_uid);
    expect_header(log[2], 39, 7, 0);
    // Request 39 has a plain length of 0, yet three bytes still go over the wire.
    EXPECT_EQ(log[2].wire_body, (Bytes {0x11, 0, 0}));
    expect_header(log[3], 239, 7, 8);
    EXPECT_EQ(log[3].body, account_uid);
}

// Maps each connect outcome to its return code: -4 for a login status 6, -3 for status 1, -2 when
// an answer never comes, -1 when no connection can be made, and -7 for arguments over their limits
// (a 64-character host, a slash, a 32-character name, a 25-byte password).
TEST_F(SessionTest, ConnectResults)
{
    struct Case
    {
        const char *what;
        std::function<void(SessionTest &)> setup;
        const char *host, *name, *password;
        int expected;
    };
    const Case cases[] = {
        {"same account elsewhere", [](SessionTest &t) { t.answer_login(sim::login_answer(7, 6)); }, "127.0.0.1", "test",
            "1234", -4},
        {"refused", [](SessionTest &t) { t.answer_login(sim::login_answer(7, 1)); }, "127.0.0.1", "test", "1234", -3},
        {"no login answer", [](SessionTest &t) { t.silent(1); }, "127.0.0.1", "test", "1234", -2},
        {"no word list", [](SessionTest &t) { t.silent(39); }, "127.0.0.1", "test", "1234", -2},
        {"nobody listening", [](SessionTest &) { pelorin::tunables().server_port = sim::free_port(); }, "127.0.0.1",
            "test", "1234", -1},
        {"name does not resolve", [](SessionTest &) {}, "no..such", "test", "1234", -1},
        {"empty host", [](SessionTest &) {}, "", "test", "1234", -1},
        {"host of 64 characters", [](SessionTest &) {},
            "a234567890123456789012345678901234567890123456789012345678901234", "test", "1234", -7},
        {"host with a slash", [](SessionTest &) {}, "127.0.0.1/x", "test", "1234", -7},
        {"name of 32 characters", [](SessionTest &) {}, "127.0.0.1", "n2345678901234567890123456789012", "1234", -7},
        {"password of 25 bytes", [](SessionTest &) {}, "127.0.0.1", "test", "p234567890123456789012345", -7},
    };
    for (const auto &c : cases) {
        // Each case starts from fresh responses and timings; without this the free port set by the
        // "nobody listening" case would make every later case fail to connect.
        gw.responder().reset();
        shorten_timings(gw.port());
        c.setup(*this);
        // Taken before the call so the -7 cases can show that an argument check sends nothing at
        // all.
        const std::size_t before = gw.log().all().size();
        EXPECT_EQ(Sms_Connect(c.host, 1001, c.name, c.password, 1, nullptr), c.expected) << c.what;
        // The maximum length is 70 only after a successful login; any failed connect leaves it at
        // -1.
        EXPECT_EQ(Sms_GetMaxLen(), c.expected == 0 ? 70 : -1) << c.what;
        if (c.expected == -7) {
            EXPECT_EQ(gw.log().all().size(), before) << c.what << ": nothing sent";
        }
    }
}

// Every call runs in the array initializer, in order, before any connect; each must answer -1, and
// the gateway must see no connection at all.
TEST_F(SessionTest, NotLoggedInAnswersMinusOne)
{
    int id = 0;
    SendItem item {};
    char sig[32];
    const std::pair<const char *, int> cases[] = {
        {"Send", Sms_Send("13812345678", "x", &id)},
        {"Send2", Sms_Send2("", "13812345678", "x", &id)},
        {"Send3", Sms_Send3("", "18612345678", "x", "", &id)},
        {"SendEx", Sms_SendEx(&item, 1, 1)},
        {"SendLong", Sms_SendLong("", "13812345678", "x", "", &id)},
        {"Status", Sms_Status(1)},
        {"KYSms", Sms_KYSms()},
        {"GetCM", Sms_GetCM(sig)},
        {"GetMaxLen", Sms_GetMaxLen()},
        {"ChangePasswd", Sms_ChangePasswd("1234", "x")},
        {"CancelSms", Sms_CancelSms(1)},
    };
    for (const auto &[name, rc] : cases)
        EXPECT_EQ(rc, -1) << name;
    EXPECT_EQ(gw.connections(), 0);
}

TEST_F(SessionTest, Send3CutsNormalisesAndRefuses)
{
    // Blocks 13900000000; connect_settled makes sure this list has arrived before the first send,
    // or the -5 cases could get through.
    answer(239, sim::list_answer({{"13900000000", 0}}));
    ASSERT_EQ(connect_settled(), 0);
    struct Case
    {
        const char *sub, *phone;
        std::string text;
        const char *time;
        int expected;
        const char *sent_phone;
        std::vector<std::string> contents;
    };
    const std::string hex16 = "HEX16:" + std::string(150, 'F');
    // Parts of 70 characters, but 58 for the number starting 010 (59 characters give 58 + 1); +86
    // and 0086 prefixes are stripped; HEX16 text of 156 characters fits one part; empty text still
    // sends one record; 700 characters make ten parts and 701 are refused.
    const Case cases[] = {
        {"", "+8613812345678", std::string(71, 'a'), "", 2, "13812345678", {std::string(70, 'a'), "a"}},
        {"", "01012345678", std::string(59, 'b'), "", 2, "01012345678", {std::string(58, 'b'), "b"}},
        {"", "008615912345678", std::string(70, 'c'), "", 1, "15912345678", {std::string(70, 'c')}},
        {"", "13812345678", hex16, "", 1, "13812345678", {hex16}},
        {"", "13812345678", "", "", 1, "13812345678", {""}},
        {"", "13812345678", std::string(700, 'd'), "", 10, "13812345678",
            std::vector<std::string>(10, std::string(70, 'd'))},
        {"", "18612345678", "x", "", -6, nullptr, {}},
        {"", "1381234567", "x", "", -6, nullptr, {}},
        {"", "13900000000", "x", "", -5, nullptr, {}},
        {"", "+8613900000000", "x", "", -5, nullptr, {}},
        {"", "13812345678", "x", "2024-3-5", -7, nullptr, {}},
        {"", "13812345678", std::string(701, 'e'), "", -7, nullptr, {}},
        {"", "13812345678", "HEX16:" + std::string(174, 'F'), "", -7, nullptr, {}},
        {"s2345678901234567890123456789012", "13812345678", "x", "", -7, nullptr, {}},
        {"", "\xD6\xD0", "x", "", -6, nullptr, {}},
        {"", "13812345678", "\xD6", "", -7, nullptr, {}},
    };
    // Ids run on across cases: the two-part first case takes 1000 and 1001, so the next accepted
    // send reports 1002.
    int next_id = 1000; // the simulator numbers every record it accepts
    for (const auto &c : cases) {
        const std::size_t before = gw.log().of(101).size();
        int id = -99;
        EXPECT_EQ(Sms_Send3(c.sub, c.phone, c.text.c_str(), c.time, &id), c.expected) << c.phone << " " << c.text;
        // A refused send leaves the out parameter untouched at -99 and sends no 101 request.
        if (c.expected < 0) {
            EXPECT_EQ(gw.log().of(101).size(), before) << c.phone << ": nothing sent";
            EXPECT_EQ(id, -99);
            continue;
        }
        const auto recs = last_records();
        ASSERT_EQ(recs.size(), c.contents.size()) << c.phone;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].phone, c.sent_phone);
            EXPECT_EQ(recs[i].content, c.contents[i]);
        }
        EXPECT_EQ(id, next_id) << "the id of the first part";
        next_id += static_cast<int>(recs.size());
    }
}

TEST_F(SessionTest, Send3RecordByteForByte)
{
    // The word list holds "bad", so a text containing it must go out with `filtered` set to 1.
    answer(39, sim::list_answer({{"bad", '0'}}));
    ASSERT_EQ(connect(), 0);
    int id = 0;
    EXPECT_EQ(Sms_Send3("12", "13812345678", "a bad word", "2024-03-05 08:07:09", &id), 1);
    EXPECT_EQ(id, 1000);
    const auto sends = gw.log().of(101);
    ASSERT_EQ(sends.size(), 1u);
    // Plain length 4 + 332: a 4-byte record count followed by one 332-byte record, the layout that
    // `records` parses.
    expect_header(sends[0], 101, 7, 4 + 332);
    const auto r = last_records().at(0);
    EXPECT_EQ(r.filtered, 1);
    EXPECT_EQ(r.one_a, 1);
    EXPECT_EQ(r.one_b, 1);
    EXPECT_EQ(r.zero, 0);
    EXPECT_EQ(r.account, 1001);
    EXPECT_EQ(r.uid, 7);
    EXPECT_EQ(r.subno, "12");
    EXPECT_EQ(r.tag, "SDK");
    EXPECT_EQ(r.phone, "13812345678");
    EXPECT_EQ(r.content, "a bad word");
    // "2024-03-05 08:07:09" becomes eight 16-bit slots: year, month, a zero slot, day, hour,
    // minute, second, and a final zero.
    const std::uint16_t time[8] = {2024, 3, 0, 5, 8, 7, 9, 0};
    EXPECT_TRUE(std::equal(std::begin(time), std::end(time), r.time));
    EXPECT_TRUE(r.tail_zero);

    // Send takes the next ids, 1001 and then 1002 for Send2, and Send2 carries its sub-number "77"
    // into the record.
    EXPECT_EQ(Sms_Send("13812345678", "good", &id), 1);
    EXPECT_EQ(last_records().at(0).filtered, 0);
    EXPECT_EQ(Sms_Send2("77", "13812345678", "good", &id), 1);
    EXPECT_EQ(last_records().at(0).subno, "77");
    EXPECT_EQ(id, 1002);
}

TEST_F(SessionTest, SignaturePlacement)
{
    struct Case
    {
        std::int32_t server_position;
        int location;
        const char *content;
    };
    // Location 0 follows the server's position (1 puts the signature before, 0 after); 1 always
    // puts it before and 2 always after; -1 with server position 0 puts it after. Each case logs
    // in again with its own signature record.
    const Case cases[] = {{1, 0, "ABChi"}, {0, 0, "hiABC"}, {1, 1, "ABChi"}, {0, 1, "ABChi"}, {1, 2, "hiABC"},
        {0, 2, "hiABC"}, {0, -1, "hiABC"}};
    for (const auto &c : cases) {
        answer_login(sim::login_answer(7, 0, 0, sim::signature_record("ABC", c.server_position, 60)));
        ASSERT_EQ(connect(), 0);
        EXPECT_EQ(Sms_SetCMLocation(c.location), c.location);
        int id = 0;
        EXPECT_EQ(Sms_Send("13812345678", "hi", &id), 1);
        EXPECT_EQ(last_records().at(0).content, c.content) << c.server_position << "/" << c.location;
    }
}

TEST_F(SessionTest, SendAnswerCountsAcceptedRecords)
{
    struct Case
    {
        std::vector<sim::Status> answer;
        int count, id;
    };
    // The count covers records of status 0 or 1 but not 2 or 3, and the id is that of the first
    // counted record: statuses 3, 1, 0 give 2 and id 22. With none counted, or an empty answer,
    // both are 0.
    const Case cases[] = {
        {{{0, 11, ""}, {3, 12, ""}}, 1, 11},
        {{{3, 21, ""}, {1, 22, ""}, {0, 23, ""}}, 2, 22},
        {{}, 0, 0},
        {{{2, 31, "9"}}, 0, 0},
    };
    ASSERT_EQ(connect(), 0);
    for (const auto &c : cases) {
        answer(101, sim::send_answer(c.answer));
        int id = -99;
        EXPECT_EQ(Sms_Send("13812345678", "x", &id), c.count);
        EXPECT_EQ(id, c.id);
    }
    // A count far beyond the body reads only the records that are there.
    Bytes lying = sim::le32(1000000);
    lying.resize(8, 0);
    answer(101, lying);
    int id = -99;
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), 0);
}

TEST_F(SessionTest, SendTimeOutFailureAndRecovery)
{
    // Connects with a one-second wait instead of the helper's three.
    ASSERT_EQ(Sms_Connect("127.0.0.1", 1001, "test", "1234", 1, nullptr), 0);
    int id = 0;
    silent(101);
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), -2);
    // The next answer to a send is a command-1 packet carrying a refusing login status, and the
    // send must report -3.
    gw.responder().on(101, [](const Received &) { return Reply::of(sim::packet(1, sim::login_answer(7, 1))); });
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), -3) << "a failure answer arrived meanwhile";
    answer(101, sim::send_answer({{0, 5, ""}}));
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), 1) << "the channel was released";
    EXPECT_EQ(id, 5);
}

TEST_F(SessionTest, BatchSendResults)
{
    answer(239, sim::list_answer({{"13900000000", 0}}));
    ASSERT_EQ(connect_settled(), 0);
    // Three statuses answer the three items in order: the first accepted with id 501, the second
    // and third with status 2.
    answer(101, sim::send_answer({{0, 501, ""}, {2, 0, "9"}, {2, 0, "8"}}));
    SendItem items[3] {};
    const char *phones[] = {"+8613812345678", "13900000000", "13700000000"};
    for (int i = 0; i < 3; ++i) {
        items[i].result = -99;
        std::strcpy(items[i].phone, phones[i]);
        std::strcpy(items[i].text, "hello");
    }
    // Returns the accepted count, 1, while each item's `result` receives its id or error: -5 for
    // the blocked number and -4 for a status-2 answer.
    EXPECT_EQ(Sms_SendEx(items, 3, 1), 1);
    EXPECT_EQ(items[0].result, 501);
    EXPECT_EQ(items[1].result, -5);
    EXPECT_EQ(items[2].result, -4);
    const auto recs = last_records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].phone, "13812345678");
    EXPECT_EQ(recs[1].phone, "9") << "a blocked number goes out as 9";
    EXPECT_EQ(recs[2].phone, "13700000000") << "no validity check in batches";

    // A count of zero or below gives -5; a null array with a positive count gives -7.
    EXPECT_EQ(Sms_SendEx(items, 0, 1), -5);
    EXPECT_EQ(Sms_SendEx(items, -3, 1), -5);
    EXPECT_EQ(Sms_SendEx(nullptr, 2, 1), -7);
}

TEST_F(SessionTest, BatchFieldsAndOnlyTheFirstPart)
{
    // Signature "S" placed after the text, with a maximum length of 30.
    answer_login(sim::login_answer(7, 0, 0, sim::signature_record("S", 0, 30)));
    ASSERT_EQ(connect(), 0);
    SendItem2 two {};
    std::memset(two.subno, '5', sizeof two.subno); // no NUL: the whole field is the text
    std::strcpy(two.phone, "13812345678");
    std::strcpy(two.text, std::string(40, 't').c_str());
    EXPECT_EQ(Sms_SendEx2(&two, 1, 1), 1);
    auto r = last_records().at(0);
    // The 24 '5's, with no NUL, are still read as the whole sub-number.
    EXPECT_EQ(r.subno, std::string(24, '5'));
    // Of 40 characters only the first 30-character part is sent, and the signature is appended to
    // it.
    EXPECT_EQ(r.content, std::string(30, 't') + "S") << "first part and the signature";

    SendItem3 three {};
    std::strcpy(three.phone, "13812345678");
    std::strcpy(three.text, "HEX16:0041");
    std::strcpy(three.sendtime, "2025-12-31 23:59:58");
    EXPECT_EQ(Sms_SendEx3(&three, 1, 1), 1);
    r = last_records().at(0);
    EXPECT_EQ(r.content, "HEX16:0041S");
    EXPECT_EQ(r.time[0], 2025);
    EXPECT_EQ(r.time[6], 58);
    std::strcpy(three.sendtime, "31/12/2025");
    // A send time in another format refuses the batch with -7.
    EXPECT_EQ(Sms_SendEx3(&three, 1, 1), -7);
}

TEST_F(SessionTest, BatchWithoutWaitReturnsAtOnceAndHoldsTheChannelForItsAnswer)
{
    ASSERT_EQ(connect(), 0);
    // The batch answer comes 300 ms late, after the call without waiting has already returned.
    gw.responder().on(101, [](const Received &r) {
        Reply reply = Reply::of(sim::packet(101, sim::send_answer({{0, 900, ""}, {0, 901, ""}})));
        reply.delay = 300ms;
        (void)r;
        return reply;
    });
    SendItem items[2] {};
    for (auto &it : items) {
        it.result = -99;
        std::strcpy(it.phone, "13812345678");
    }
    // Without waiting, SendEx returns the item count, 2, at once.
    EXPECT_EQ(Sms_SendEx(items, 2, 0), 2);
    answer(101, sim::send_answer({{0, 77, ""}}));
    int id = 0;
    // The late answer to the batch must not be taken for this request's.
    EXPECT_EQ(Sms_Send("13812345678", "x", &id), 1);
    EXPECT_EQ(id, 77);
    EXPECT_EQ(items[0].result, -99) << "results are not written without waiting";
    EXPECT_EQ(items[1].result, -99);
}

TEST_F(SessionTest, ChannelIsHeldByOneRequestAtATime)
{
    ASSERT_EQ(connect(), 0);
    // Holds the send's answer for 400 ms so that the balance request is made while the channel is
    // busy.
    gw.responder().on(101, [](const Received &) {
        Reply reply = Reply::of(sim::packet(101, sim::send_answer({{0, 1, ""}})));
        reply.delay = 400ms;
        return reply;
    });
    int send_rc = 0;
    std::thread sender([&] {
        int id = 0;
        send_rc = Sms_Send("13812345678", "x", &id);
    });
    // The balance call starts only once the send is on the wire, so the two requests really
    // overlap.
    ASSERT_TRUE(gw.log().wait_count(101, 1));
    const int balance = Sms_KYSms();
    sender.join();
    EXPECT_EQ(send_rc, 1);
    EXPECT_EQ(balance, 100);
    const auto log = gw.log().all();
    const auto send = std::find_if(log.begin(), log.end(), [](const Received &r) { return r.cmd() == 101; });
    const auto kysms = std::find_if(log.begin(), log.end(), [](const Received &r) { return r.cmd() == 37; });
    ASSERT_NE(kysms, log.end());
    // 350 ms rather than 400 leaves room for timing jitter while still showing that the balance
    // request waited.
    EXPECT_GE(kysms->at - send->at, 350ms) << "the balance request waited for the send's answer";
}

TEST_F(SessionTest, SendLong)
{
    ASSERT_EQ(connect(), 0);
    int id = 0;
    // 134 characters split into two parts of 67, after the part prefix; the returned id is that of
    // the first part.
    EXPECT_EQ(Sms_SendLong("", "13812345678", std::string(134, 'x').c_str(), "", &id), 2);
    EXPECT_EQ(id, 1000);
    auto recs = last_records();
    ASSERT_EQ(recs.size(), 2u);
    // The two-character tag sits after the 4-byte kLong prefix; it must be uppercase hex and the
    // same in both parts.
    const std::string tag = recs[0].content.substr(4, 2);
    EXPECT_TRUE(std::all_of(tag.begin(), tag.end(), [](char c) { return std::isxdigit(c) && !std::islower(c); }));
    EXPECT_EQ(recs[0].content, kLong + tag + "21:" + std::string(67, 'x'));
    EXPECT_EQ(recs[1].content, kLong + tag + "22:" + std::string(67, 'x'));

    EXPECT_EQ(Sms_SendLong("", "13812345678", "short", "", &id), 1);
    EXPECT_EQ(last_records().at(0).content, "short");
    // 671 characters are refused: one more than ten parts of 67.
    EXPECT_EQ(Sms_SendLong("", "13812345678", std::string(671, 'x').c_str(), "", &id), -7);
    EXPECT_EQ(Sms_SendLong("", "13812345678", "x", "bad time", &id), -7);
}

TEST_F(SessionTest, InboxPushedByTheServer)
{
    ASSERT_EQ(connect(), 0);
    // The entry with an empty phone is dropped, so "two" is the second message read; command 99
    // carries the other inbox layout, selected by `true`.
    gw.push(sim::packet(53, sim::inbox_answer({{"13800000001", "one"}, {"", "skipped"}, {"13800000002", "two"}})));
    gw.push(sim::packet(99, sim::inbox_answer({{"13800000003", "three"}}, true)));
    char phone[32], phone2[32], phone3[32], text[256], time[32];
    // Polls because pushed packets arrive asynchronously; each Get returns the number of messages
    // still left, 0 for the last one and -1 when none is waiting.
    const int left = poll_until([&] { return Sms_Get(phone, text, time); }, -1);
    EXPECT_GE(left, 1);
    EXPECT_STREQ(phone, "13800000001");
    EXPECT_STREQ(text, "one");
    EXPECT_STREQ(time, "2024.03.05 08:07:09");
    EXPECT_GE(poll_until([&] { return Sms_Get2(phone, phone2, text, time); }, -1), 0);
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(poll_until([&] { return Sms_Get3(phone, phone2, phone3, text, time); }, -1), 0);
    EXPECT_STREQ(phone, "13800000003");
    EXPECT_STREQ(text, "three");
    std::strcpy(text, "kept");
    // With nothing waiting, Get returns -1 and leaves the caller's buffers as they were.
    EXPECT_EQ(Sms_Get(phone, text, time), -1);
    EXPECT_STREQ(text, "kept");
}

TEST_F(SessionTest, FullInboxGivesUpItsOldestUnreadMessages)
{
    // 1,027 messages answer the inbox request in a few packets, all before the word list that ends connecting.
    Reply r;
    // Ten packets of 100 messages and one of 27.
    std::vector<std::pair<std::string, std::string>> batch;
    for (int i = 1; i <= 1027; ++i) {
        batch.emplace_back("13800000001", "m" + std::to_string(i));
        if (batch.size() == 100 || i == 1027) {
            r.packets.push_back(sim::packet(53, sim::inbox_answer(batch)));
            batch.clear();
        }
    }
    gw.responder().on(53, [r](const Received &) { return r; });
    ASSERT_EQ(connect(), 0);
    char phone[32], phone2[32], phone3[32], text[256], time[32];
    const int ticket = Sms_Peek3(phone, phone2, phone3, text, time);
    ASSERT_GE(ticket, 0);
    // The three oldest are gone, so the inbox keeps 1,024 messages, starting at m4.
    EXPECT_STREQ(text, "m4");
    // Consume returns the number left after removing the peeked message: 1,024 - 1 = 1023.
    EXPECT_EQ(Sms_Consume(ticket), 1023);
    for (int i = 5; i <= 1027; ++i) {
        ASSERT_EQ(Sms_Get(phone, text, time), 1027 - i) << i;
        ASSERT_EQ(text, "m" + std::to_string(i));
    }
    EXPECT_EQ(Sms_Get(phone, text, time), -1);
}

TEST_F(SessionTest, StatusBalanceCancel)
{
    ASSERT_EQ(Sms_Connect("127.0.0.1", 1001, "test", "1234", 1, nullptr), 0);
    // Builds a body of `size` zero bytes with `a` at offset 0 and `b` at `off_b`.
    auto i32 = [](std::int32_t a, std::int32_t b, std::size_t size, std::size_t off_b) {
        Bytes body(size, 0);
        sim::put32(&body[0], static_cast<std::uint32_t>(a));
        sim::put32(&body[off_b], static_cast<std::uint32_t>(b));
        return body;
    };
    struct Case
    {
        const char *what;
        std::uint8_t cmd;
        Bytes answer;
        std::function<int()> call;
        int expected;
    };
    // Status: count 1 and the state at offset 12 of 16 bytes; a negative state gives -3, another
    // kind gives 0, 15 bytes give -2. Balance: the smaller of A and B, with B of -100 ignored.
    // Cancel: 1001 gives 1, -2 gives -3, -3 gives -4, anything else or a count of 0 gives -5.
    const Case cases[] = {
        {"status 5", 51, i32(1, 5, 16, 12), [] { return Sms_Status(12345); }, 5},
        {"status negative", 51, i32(1, -1, 16, 12), [] { return Sms_Status(12345); }, -3},
        {"status of another kind", 51, i32(2, 9, 16, 12), [] { return Sms_Status(12345); }, 0},
        {"status too short", 51, i32(1, 5, 15, 8), [] { return Sms_Status(12345); }, -2},
        {"balance, B = -100", 37, sim::balance_answer(10, -100), [] { return Sms_KYSms(); }, 10},
        {"balance, B smaller", 37, sim::balance_answer(10, 5), [] { return Sms_KYSms(); }, 5},
        {"balance, A smaller", 37, sim::balance_answer(10, 20), [] { return Sms_KYSms(); }, 10},
        {"balance of 8 bytes", 37, Bytes(8, 1), [] { return Sms_KYSms(); }, -2},
        {"cancelled", 98, i32(1, 1001, 8, 4), [] { return Sms_CancelSms(12345); }, 1},
        {"refused -2", 98, i32(1, -2, 8, 4), [] { return Sms_CancelSms(12345); }, -3},
        {"refused -3", 98, i32(1, -3, 8, 4), [] { return Sms_CancelSms(12345); }, -4},
        {"other code", 98, i32(1, 1000, 8, 4), [] { return Sms_CancelSms(12345); }, -5},
        {"count 0", 98, i32(0, 1001, 8, 4), [] { return Sms_CancelSms(12345); }, -5},
    };
    for (const auto &c : cases) {
        answer(c.cmd, c.answer);
        EXPECT_EQ(c.call(), c.expected) << c.what;
    }
    const auto status = gw.log().of(51).back();
    Bytes expected(52, 0);
    // The status request body: account 1001, a count of 1, the id 12345 as an 8-byte value (0x3039
    // gives 0x39 0x30), then 1, padded to 52 bytes.
    const std::uint8_t head[] = {0xE9, 3, 0, 0, 1, 0, 0, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0, 1};
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_EQ(status.body, expected);
    EXPECT_EQ(gw.log().of(37).back().body, (Bytes {0xE9, 3, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(
        gw.log().of(98).back().body, (Bytes {0xE9, 3, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0}));
    silent(37);
    EXPECT_EQ(Sms_KYSms(), -2);
    EXPECT_EQ(Sms_Status(1), -2) << "the channel was released after the time-out";
}

TEST_F(SessionTest, ChangePassword)
{
    ASSERT_EQ(connect(), 0);
    // A wrong old password is refused with -3 before any request is sent.
    EXPECT_EQ(Sms_ChangePasswd("wrong", "1234"), -3);
    EXPECT_TRUE(gw.log().of(2).empty()) << "refused before sending";
    EXPECT_EQ(Sms_ChangePasswd("1234", "p234567890123456789012345"), -7);
    answer(2, Bytes {1});
    // An answer byte of 1 gives -4; 0 gives 1.
    EXPECT_EQ(Sms_ChangePasswd("1234", "1234"), -4);
    const auto sent = gw.log().of(2).at(0);
    // 88 bytes: 1, uid 7, the name, and the cipher text in a 64-byte field at offset 24.
    ASSERT_EQ(sent.body.size(), 88u);
    EXPECT_EQ(Bytes(sent.body.begin(), sent.body.begin() + 12), (Bytes {1, 0, 0, 0, 7, 0, 0, 0, 't', 'e', 's', 't'}));
    EXPECT_EQ(field(&sent.body[24], 64), "68C20A92B451F8B0");
    answer(2, Bytes {0});
    EXPECT_EQ(Sms_ChangePasswd("1234", "new"), 1);
    EXPECT_EQ(Sms_ChangePasswd("1234", "again"), -3) << "the new password is the one that counts";
    // After a change, only the new password is accepted as the old one.
    EXPECT_EQ(Sms_ChangePasswd("new", "again"), 1);
}

TEST_F(SessionTest, LoginAnswerValues)
{
    // Login with flags 0x48 and the signature "SIG" placed before the text, with a maximum length
    // of 40; both capability queries then return 1.
    answer_login(sim::login_answer(7, 0, 0x48, sim::signature_record("SIG", 1, 40)));
    ASSERT_EQ(connect(), 0);
    char sig[32] = {};
    EXPECT_EQ(Sms_GetCM(sig), 1);
    EXPECT_STREQ(sig, "SIG");
    EXPECT_EQ(Sms_GetMaxLen(), 40);
    EXPECT_EQ(Sms_isAword(), 1);
    EXPECT_EQ(Sms_isRTX(), 1);
    gw.push(sim::packet(125, sim::signature_record("NEW", 1, 71)));
    gw.push(sim::packet(125, sim::signature_record("NEW", 1, 35)));
    // Waits for the first value other than 40; the test expects 35, so the record carrying 71
    // never becomes the visible maximum.
    EXPECT_EQ(poll_until([] { return Sms_GetMaxLen(); }, 40), 35);
    answer_login(sim::login_answer(7));
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(Sms_GetCM(sig), 0) << "a new session starts without the old signature";
    EXPECT_EQ(Sms_isAword(), 0);
}
