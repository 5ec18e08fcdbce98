// The answer handlers fed packets directly: what they record, and what hostile bodies cannot do to them.
#include "requests.h"
#include "session.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace pelorin;

namespace {

// The body is handed to on_packet as it stands, so these tests bypass framing and decompression.
Packet packet(std::uint8_t cmd, Bytes body)
{
    Packet p;
    p.header.cmd = cmd;
    p.header.compressed = 1;
    p.body = std::move(body);
    return p;
}

// A 108-byte record: text at 0–31, truncated at 32 bytes with no NUL when it fills them, position
// as int32 at 32, max length as int32 at 36, and zeros after that.
Bytes signature_record(const std::string &text, std::int32_t position, std::int32_t max_len)
{
    std::array<std::uint8_t, 108> r {};
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 32), r.begin());
    put_i32(&r[32], position);
    put_i32(&r[36], max_len);
    return Bytes(r.begin(), r.end());
}

// The user id goes at 12 and the capability byte at 62. An optional signature record, capped at
// 108 bytes, is appended at 252, so the answer is 252 bytes without a signature and at most 360
// with one.
Bytes login_answer(std::uint32_t uid, std::uint8_t caps = 0, const Bytes &sig = {})
{
    std::array<std::uint8_t, 360> a {};
    put_u32(&a[12], uid);
    a[62] = caps;
    const std::size_t extra = std::min<std::size_t>(sig.size(), 108);
    std::copy_n(sig.begin(), extra, a.begin() + 252);
    return Bytes(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(252 + extra));
}

struct Message
{
    std::string phone, phone2, phone3, text;
    std::uint16_t time[8];
};

// The body is a u32 count followed by records of 232 bytes (plain layout) or 324 bytes
// (third-number layout). The first 4 bytes of each record stay zero. The count argument lets a
// test state a count that disagrees with the records present; UINT32_MAX means "use the real
// count".
Bytes inbox(const std::vector<Message> &messages, bool third, std::uint32_t count = UINT32_MAX)
{
    const std::size_t size = third ? 324 : 232;
    Bytes b(4 + messages.size() * size, 0);
    put_u32(b.data(), count == UINT32_MAX ? static_cast<std::uint32_t>(messages.size()) : count);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        std::uint8_t *r = b.data() + 4 + i * size;
        const Message &m = messages[i];
        // Copies at most n bytes and adds no NUL. The buffer is zero-filled, so only a field
        // filling its whole width is left unterminated.
        auto put = [](std::uint8_t *dst, const std::string &s, std::size_t n) {
            std::copy_n(s.begin(), std::min(s.size(), n), dst);
        };
        put(r + 4, m.phone, third ? 24 : 16);
        put(r + (third ? 28 : 20), m.phone2, third ? 24 : 16);
        put(r + (third ? 52 : 36), m.text, third ? 232 : 180);
        if (third)
            put(r + 284, m.phone3, 24);
        for (std::size_t k = 0; k < 8; ++k)
            put_u16(r + (third ? 308 : 216) + 2 * k, m.time[k]);
    }
    return b;
}

struct Got
{
    int rc;
    std::string phone, phone2, phone3, text, time;
};

// Each buffer is pre-filled with "-", so a call that writes nothing can be seen.
Got get(Session &s)
{
    char phone[32] = "-", phone2[32] = "-", phone3[32] = "-", text[256] = "-", time[32] = "-";
    const int rc = s.get(phone, phone2, phone3, text, time);
    return {rc, phone, phone2, phone3, text, time};
}

} // namespace

// A signature is taken only when the record is present, its text ends with a NUL within 32 bytes,
// and its max length lies in 30..70. Otherwise signature reports 0 and max_len falls back to 70.
TEST(Handlers, LoginAnswerAndSignature)
{
    struct Case
    {
        const char *what;
        Bytes answer;
        int cm;
        std::string text;
        int max_len;
    };
    const Case cases[] = {
        {"252 bytes: no signature", login_answer(7), 0, "", 70},
        {"signature inside", login_answer(7, 0, signature_record("ABC", 1, 50)), 1, "ABC", 50},
        {"max 71 resets", login_answer(7, 0, signature_record("ABC", 0, 71)), 0, "", 70},
        {"max 29 resets", login_answer(7, 0, signature_record("ABC", 0, 29)), 0, "", 70},
        {"max 30 kept", login_answer(7, 0, signature_record("ABC", 0, 30)), 1, "ABC", 30},
        {"text without NUL resets", login_answer(7, 0, signature_record(std::string(32, 'S'), 1, 40)), 0, "", 70},
    };
    for (const auto &c : cases) {
        Session s;
        // Before any login answer, both max_len and signature give -1.
        EXPECT_EQ(s.max_len(), -1);
        EXPECT_EQ(s.signature(nullptr), -1);
        EXPECT_TRUE(s.on_packet(packet(cmd::kLogin, c.answer)));
        EXPECT_EQ(s.user_id(), 7u);
        // signature writes the buffer only when it returns 1; the "untouched" check depends on
        // that.
        char sig[32] = "untouched";
        EXPECT_EQ(s.signature(sig), c.cm) << c.what;
        EXPECT_EQ(std::string(sig), c.cm ? c.text : "untouched") << c.what;
        EXPECT_EQ(s.max_len(), c.max_len) << c.what;
    }
}

// After a login signature with max 60, an update of 71 is ignored, and so is a 39-byte body, which
// ends one byte before the int32 at 36–39. A valid 45 replaces both the text and the max length.
TEST(Handlers, SignatureUpdateTakesOnlyLengthsFrom30To70)
{
    Session s;
    s.on_packet(packet(cmd::kLogin, login_answer(7, 0, signature_record("OLD", 1, 60))));
    s.on_packet(packet(cmd::kSignature, signature_record("NEW", 0, 71)));
    EXPECT_EQ(s.max_len(), 60);
    s.on_packet(packet(cmd::kSignature, Bytes(39, 0))); // too short to hold the length
    EXPECT_EQ(s.max_len(), 60);
    s.on_packet(packet(cmd::kSignature, signature_record("NEW", 0, 45)));
    char sig[32];
    EXPECT_EQ(s.signature(sig), 1);
    EXPECT_STREQ(sig, "NEW");
    EXPECT_EQ(s.max_len(), 45);
}

TEST(Handlers, CapabilityBits)
{
    const std::pair<std::uint8_t, std::pair<int, int>> cases[]
        = {{0x00, {0, 0}}, {0x08, {1, 0}}, {0x40, {0, 1}}, {0x48, {1, 1}}, {0xB7, {0, 0}}};
    // Bit 3 (0x08) and bit 6 (0x40) of byte 62 are read. 0xB7 is 1011 0111, with both of those
    // bits clear, so the other bits do not count.
    for (const auto &[byte, bits] : cases) {
        Session s;
        s.on_packet(packet(cmd::kLogin, login_answer(7, byte)));
        EXPECT_EQ(s.capability(3), bits.first) << int(byte);
        EXPECT_EQ(s.capability(6), bits.second) << int(byte);
    }
}

// The user id sits at 12–15, so 0 and 15 bytes leave the session logged out. At 40 bytes the id is
// present and byte 62, which lies past the end, reads as zero.
TEST(Handlers, ShortAndRefusedLoginAnswers)
{
    Session s;
    s.on_packet(packet(cmd::kLogin, {}));
    s.on_packet(packet(cmd::kLogin, Bytes(15, 0)));
    EXPECT_EQ(s.max_len(), -1) << "no user id in the body: not logged in";
    s.on_packet(packet(cmd::kLogin, Bytes(40, 0)));
    EXPECT_EQ(s.max_len(), 70) << "40 bytes: the capability byte reads as zero";
    EXPECT_EQ(s.capability(3), 0);
}

TEST(Handlers, InboxOrderEmptySendersAndThirdNumber)
{
    Session s;
    // The record with an empty phone is skipped, leaving three stored. get returns the number
    // still unread after the one taken: 2, 1, 0, then -1. The time is built from elements 0, 1, 3,
    // 4, 5 and 6; for example, {2024,3,0,5,8,7,9,0} becomes 2024.03.05 08:07:09.
    s.on_packet(packet(cmd::kInbox,
        inbox({{"13800000001", "2nd", "", "hello", {2024, 3, 0, 5, 8, 7, 9, 0}}, {"", "x", "", "skipped", {}},
                  {"13800000002", "", "", "world", {1999, 12, 6, 31, 23, 59, 58, 999}}},
            false)));
    s.on_packet(packet(cmd::kInbox3, inbox({{"13800000003", "b", "c", "three", {2025, 1, 0, 2, 3, 4, 5, 0}}}, true)));
    Got g = get(s);
    EXPECT_EQ(g.rc, 2);
    EXPECT_EQ(g.phone, "13800000001");
    EXPECT_EQ(g.phone2, "2nd");
    EXPECT_EQ(g.phone3, "");
    EXPECT_EQ(g.text, "hello");
    EXPECT_EQ(g.time, "2024.03.05 08:07:09");
    g = get(s);
    EXPECT_EQ(g.rc, 1);
    EXPECT_EQ(g.time, "1999.12.31 23:59:58");
    g = get(s);
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.phone3, "c");
    EXPECT_EQ(g.text, "three");
    g = get(s);
    EXPECT_EQ(g.rc, -1);
    EXPECT_EQ(g.phone, "-") << "an empty inbox leaves the buffers untouched";
    EXPECT_EQ(g.text, "-");
}

TEST(Handlers, InboxHostileRecords)
{
    Session s;
    // Fields without a NUL, time values wider than their places, a count far beyond the body.
    Message m {std::string(16, '1'), std::string(16, '2'), "", std::string(180, 'T'),
        {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535}};
    // Only the single record actually present is taken, despite the stated count. Time values of
    // 65535 come out as zeros, and the unterminated fields are read at their full width.
    s.on_packet(packet(cmd::kInbox, inbox({m}, false, 1000000)));
    Message m3 {std::string(24, '1'), std::string(24, '2'), std::string(24, '3'), std::string(232, 'U'), {}};
    s.on_packet(packet(cmd::kInbox3, inbox({m3}, true, 0xFFFFFFFF)));
    // This body and the next one hold no complete record, so they add nothing; the two gets below
    // see exactly two messages.
    s.on_packet(packet(cmd::kInbox, Bytes {1, 0, 0})); // shorter than its count
    s.on_packet(packet(cmd::kInbox, Bytes(8, 0xFF)));
    Got g = get(s);
    EXPECT_EQ(g.rc, 1);
    EXPECT_EQ(g.phone, std::string(16, '1'));
    EXPECT_EQ(g.text, std::string(180, 'T'));
    EXPECT_EQ(g.time, "0000.00.00 00:00:00");
    g = get(s);
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.phone3, std::string(24, '3'));
    EXPECT_EQ(g.text, std::string(232, 'U'));
    EXPECT_EQ(g.time, "0000.00.00 00:00:00");
}

TEST(Handlers, FullInboxOverwritesTheOldestUnread)
{
    Session s;
    // Storage holds 1024 unread messages. The 1025th (m1024) takes the place of m0. The first get
    // then returns m1 with 1023 left; the loop reads m2..m1023, and the last get returns m1024
    // with 0 left.
    for (int i = 0; i < 1025; ++i) {
        const std::string text = "m" + std::to_string(i);
        s.on_packet(packet(cmd::kInbox, inbox({{"13800000000", "", "", text, {}}}, false)));
    }
    Got g = get(s);
    EXPECT_EQ(g.rc, 1023) << "the unread count stays at 1024";
    EXPECT_EQ(g.text, "m1") << "the oldest unread gave way";
    for (int i = 2; i < 1024; ++i)
        get(s);
    g = get(s);
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.text, "m1024") << "the newest is read last";
}

TEST(Handlers, DisconnectOrder)
{
    Session s;
    s.on_packet(packet(cmd::kLogin, login_answer(7)));
    // The u32 at offset 4 must equal the logged-in id 7. A mismatch or a body shorter than 8 bytes
    // leaves the session and returns true; a match returns false and logs out, so max_len drops to
    // -1.
    Bytes order(8, 0);
    put_u32(&order[4], 8);
    EXPECT_TRUE(s.on_packet(packet(cmd::kDisconnect, order))) << "another user's order";
    EXPECT_TRUE(s.on_packet(packet(cmd::kDisconnect, Bytes(5, 0)))) << "too short";
    EXPECT_EQ(s.max_len(), 70);
    put_u32(&order[4], 7);
    EXPECT_FALSE(s.on_packet(packet(cmd::kDisconnect, order)));
    EXPECT_EQ(s.max_len(), -1);
}

TEST(Handlers, UnknownAndShortAnswersAreIgnored)
{
    Session s;
    s.on_packet(packet(cmd::kLogin, login_answer(7)));
    // On each of these commands, a 3-byte body changes nothing and on_packet returns true.
    for (std::uint8_t c : {0, 3, 37, 39, 51, 98, 100, 101, 200, 239, 254})
        EXPECT_TRUE(s.on_packet(packet(c, Bytes(3, 0xFF)))) << int(c);
    EXPECT_EQ(s.max_len(), 70);
}

TEST(Handlers, PeekAndConsume)
{
    Session s;
    for (const char *t : {"first", "second"})
        s.on_packet(packet(cmd::kInbox, inbox({{"13800000000", "", "", t, {}}}, false)));
    char text[256];
    // peek returns a ticket for the oldest unread message without taking it; null buffers skip
    // fields. consume succeeds with 1 only for that ticket and returns -1 for any other or
    // already-taken ticket.
    const int ticket = s.peek(nullptr, nullptr, nullptr, text, nullptr);
    EXPECT_GE(ticket, 0);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(s.peek(nullptr, nullptr, nullptr, text, nullptr), ticket) << "peeking takes nothing";
    EXPECT_EQ(s.consume(ticket + 1), -1) << "not the oldest unread";
    EXPECT_EQ(s.consume(ticket), 1);
    EXPECT_EQ(s.consume(ticket), -1) << "taken already";
    EXPECT_EQ(get(s).text, "second");
    EXPECT_EQ(s.peek(nullptr, nullptr, nullptr, text, nullptr), -1);

    // In a full inbox a new message takes the oldest unread place: the peeked one is gone, and stays unstored.
    for (int i = 0; i < 1024; ++i)
        s.on_packet(packet(cmd::kInbox, inbox({{"13800000000", "", "", "m" + std::to_string(i), {}}}, false)));
    // The inbox is full again with m0..m1023, so the next message takes m0's place and m0's ticket
    // no longer consumes.
    const int oldest = s.peek(nullptr, nullptr, nullptr, text, nullptr);
    EXPECT_STREQ(text, "m0");
    s.on_packet(packet(cmd::kInbox, inbox({{"13800000000", "", "", "newest", {}}}, false)));
    EXPECT_EQ(s.consume(oldest), -1);
    EXPECT_EQ(get(s).text, "m1");
}
