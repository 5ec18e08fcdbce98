// Packet layouts, cipher, compression, framing and the number and text rules, byte for byte.
#include "cipher.h"
#include "codec.h"
#include "proxy.h"
#include "requests.h"
#include "rules.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelorin;

namespace {

// Reads two adjacent hex digits at a time and skips spaces between pairs. A single trailing digit
// is ignored because of the i + 1 bound.
Bytes hex(std::string_view h)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < h.size();) {
        if (h[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Bytes past the hex input stay zero.
Block block(std::string_view h)
{
    Block b {};
    const Bytes v = hex(h);
    std::copy(v.begin(), v.end(), b.begin());
    return b;
}

// The name goes into a zero-filled 32-byte field and the password is encoded into 56 bytes read
// back as text. A refusal becomes "<refused>".
std::string encoded(std::string_view name, std::string_view password)
{
    std::uint8_t name_field[32] = {};
    std::copy(name.begin(), name.end(), name_field);
    std::uint8_t field[56];
    if (!encode_password(password, name_field, field, sizeof field))
        return "<refused>";
    return get_text(field, sizeof field);
}

// Writes the header fields directly (command at 0, flag at 1, plain length at 16, wire length at
// 20), so tests can build headers whose lengths disagree with the body.
Bytes raw_packet(std::uint8_t cmd, std::uint8_t flag, std::uint32_t plain, std::uint32_t wire, const Bytes &body)
{
    Bytes p(kHeaderSize, 0);
    p[0] = cmd;
    p[1] = flag;
    put_u32(&p[16], plain);
    put_u32(&p[20], wire);
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

} // namespace

TEST(Cipher, StandardKnownAnswer)
{
    EXPECT_EQ(
        des_encrypt(block("133457799BBCDFF1"), block("0123456789ABCDEF"), kStandardDes), block("85E813540F0AB405"));
}

// The two keys differ only in bit 7 of each byte and give the same result; changing bit 0 of one
// byte changes it. The default flavour therefore keys on the low seven bits.
TEST(Cipher, VariantIgnoresTheHighBitOfEachKeyByte)
{
    const Block plain = block("3132333400000000");
    EXPECT_EQ(des_encrypt(block("7465737400000000"), plain), des_encrypt(block("F4E5F3F480808080"), plain));
    EXPECT_NE(des_encrypt(block("7465737400000000"), plain), des_encrypt(block("7465737401000000"), plain));
}

TEST(Cipher, PasswordEncoding)
{
    struct Case
    {
        const char *name, *password, *expected;
    };
    // Each 8-byte password block becomes 16 hex characters, encrypted separately under the first 8
    // bytes of the name, so "abcdefgh" twice gives the same block twice. 24 characters give 48 hex
    // digits, which fit in the 56-byte field with a NUL. 25 need a fourth block, 64 digits, and
    // are refused.
    const Case cases[] = {
        {"test", "1234", "68C20A92B451F8B0"},
        {"admin", "admin", "EE12FD11CF22CB47"},
        {"user01", "abcdefgh", "835EF9B105995C17"},
        {"user01", "abcdefghabcdefgh", "835EF9B105995C17835EF9B105995C17"},
        {"abcdefgh", "pw", "2CE6E9D8BBA6DA19"},
        {"abcdefghij", "pw", "2CE6E9D8BBA6DA19"}, // the key is the first 8 bytes of the name
        {"test", "", ""},
        {"test", "123456789012345678901234", nullptr},
        {"test", "1234567890123456789012345", "<refused>"},
    };
    for (const auto &c : cases) {
        const std::string got = encoded(c.name, c.password);
        if (c.expected)
            EXPECT_EQ(got, c.expected) << c.name << "/" << c.password;
        else
            EXPECT_EQ(got.size(), 48u) << c.password;
    }
}

TEST(Codec, LoginPacketByteForByte)
{
    const auto body = login_body("test", "1234", 1001);
    ASSERT_TRUE(body);
    // The 108-byte body has an 8-byte head, the name at 8, the encoded password text at 40 (the
    // same text as the first cipher case), and 1001 as a u32 at 104.
    Bytes expected(108, 0);
    const Bytes head = hex("02000000 1627560B");
    std::copy(head.begin(), head.end(), expected.begin());
    std::copy_n("test", 4, expected.begin() + 8);
    std::copy_n("68C20A92B451F8B0", 16, expected.begin() + 40);
    put_u32(&expected[104], 1001);
    EXPECT_EQ(*body, expected);

    const auto packet = encode_packet(cmd::kLogin, 0, *body);
    ASSERT_TRUE(packet);
    // The command is at 0, the compressed flag at 1, and the plain length 0x6C = 108 at 16. The
    // wire length at 20 counts the bytes after the 28-byte header, and the u32 at 24 is zero.
    EXPECT_EQ(Bytes(packet->begin(), packet->begin() + 20), hex("01010000 FFAF560B 02000000 00000000 6C000000"));
    EXPECT_EQ(get_u32(&(*packet)[20]), packet->size() - kHeaderSize);
    EXPECT_EQ(get_u32(&(*packet)[24]), 0u);
    const auto back = lzo_decompress(packet->data() + kHeaderSize, packet->size() - kHeaderSize, 108);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *body);
}

TEST(Codec, RequestBodies)
{
    // Fields are little-endian u32: 1001 is E9030000 and 12345 is 39300000.
    EXPECT_EQ(account_body(1001, 7), hex("E9030000 07000000"));
    EXPECT_EQ(keepalive_body(0x01020304), hex("04030201"));
    Bytes status(52, 0);
    const Bytes status_head = hex("E9030000 01000000 39300000 00000000 01000000");
    std::copy(status_head.begin(), status_head.end(), status.begin());
    EXPECT_EQ(status_body(1001, 12345), status);
    EXPECT_EQ(cancel_body(1001, 7, 12345), hex("E9030000 07000000 01000000 39300000 00000000"));

    // The 88-byte body has a u32 1, the user id, the name from 8, and the encoded password text
    // from 24 in a 64-byte field. A 16-character name leaves the name field no room for its NUL.
    const auto change = change_password_body(7, "test", "1234");
    ASSERT_TRUE(change);
    ASSERT_EQ(change->size(), 88u);
    EXPECT_EQ(Bytes(change->begin(), change->begin() + 12), hex("01000000 07000000 74657374"));
    EXPECT_EQ(get_text(&(*change)[24], 64), "68C20A92B451F8B0");
    EXPECT_FALSE(change_password_body(7, "sixteen-chars-xx", "1234")) << "name field holds 15 bytes and a NUL";
}

TEST(Codec, SendRecordLayout)
{
    SendRecord r {1, 1001, 7, "12", "13812345678", "hello", {2024, 3, 5, 8, 7, 9}};
    // A u32 count is followed by 332-byte records. In each record, six u32 words are followed by
    // text fields at 24, 56, 88 and 120 (the last 180 bytes), and sixteen u16 time words at
    // 300–331. The time words are checked below: 0x07E8 = 2024, then 3, 0, 5, 8, 7, 9.
    const auto body = send_body({r, r});
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), 4 + 2 * 332u);
    EXPECT_EQ(get_u32(body->data()), 2u);
    const std::uint8_t *p = body->data() + 4 + 332;
    EXPECT_EQ(Bytes(p, p + 24), hex("01000000 01000000 01000000 00000000 E9030000 07000000"));
    EXPECT_EQ(get_text(p + 24, 32), "12");
    EXPECT_EQ(get_text(p + 56, 32), "SDK");
    EXPECT_EQ(get_text(p + 88, 32), "13812345678");
    EXPECT_EQ(get_text(p + 120, 180), "hello");
    EXPECT_EQ(Bytes(p + 300, p + 332), hex("E8070300 00000500 08000700 09000000 00000000 00000000 00000000 00000000"));

    // 179 bytes plus the NUL fill the 180-byte content field.
    r.content = std::string(179, 'x');
    EXPECT_TRUE(send_body({r}));
    r.content += 'x';
    EXPECT_FALSE(send_body({r})) << "180 bytes leave no room for the NUL";
}

TEST(Codec, SmallBodiesCompressToLiteralRuns)
{
    // Short input becomes a literal run plus a 3-byte end, 110000. The 4-byte tick gives 8 bytes,
    // empty input gives only the end, and 8 bytes give 1 + 8 + 3 = 12.
    const Bytes tick = keepalive_body(0x01020304);
    auto packed = lzo_compress(tick.data(), tick.size());
    ASSERT_TRUE(packed);
    EXPECT_EQ(*packed, hex("15 04030201 110000"));
    packed = lzo_compress(nullptr, 0);
    ASSERT_TRUE(packed);
    EXPECT_EQ(*packed, hex("110000"));
    const Bytes eight(8, 0x41);
    EXPECT_EQ(lzo_compress(eight.data(), eight.size())->size(), 12u);
}

TEST(Codec, GatewayForm)
{
    const auto packet = encode_packet(cmd::kKeepAlive, 7, keepalive_body(0x01020304));
    ASSERT_TRUE(packet);
    // The length field 72 is 2 × (28 + 8), from the 8-byte compressed tick.
    EXPECT_EQ(gateway_form(*packet),
        "SMS=KORVANGATEWAY002000000007264010000FFAF560B020000000700000004000000080000000000000015040302011100"
        "00&Submit=%CC%E1%BD%BB");
    // The length field is 2 x (28 + body as sent): 8-byte requests go out as 12 bytes.
    const auto balance = encode_packet(cmd::kBalance, 7, account_body(1, 7));
    // substr(4, 26) covers the 16-character tag and the 10-digit length. 80 is 2 × (28 + 12).
    EXPECT_EQ(gateway_form(*balance).substr(4, 26), "KORVANGATEWAY0020000000080");
}

TEST(Codec, GatewayPayload)
{
    struct Case
    {
        std::string_view response;
        std::optional<Bytes> expected;
    };
    // The tag must open the response exactly and is case-sensitive; the digits after it may be in
    // either case. Decoding stops at an unpaired last digit or at the first non-hex character,
    // keeping the whole pairs before it.
    const Case cases[] = {
        {"", std::nullopt},
        {"korvangateway002AB", std::nullopt},
        {"<html>KORVANGATEWAY002AB</html>", std::nullopt},
        {"KORVANGATEWAY002", Bytes {}},
        {"KORVANGATEWAY002aBcD", hex("ABCD")},
        {"KORVANGATEWAY002ABC", hex("AB")},
        {"KORVANGATEWAY002AB\r\nCD", hex("AB")},
        {"KORVANGATEWAY002ABGG01", hex("AB")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gateway_payload(c.response), c.expected) << c.response;
}

TEST(Codec, DeframerSplitsJoinedAndDripFedPackets)
{
    const Bytes a = *encode_packet(53, 7, account_body(1, 2));
    // Flag 0 frames by the plain length, so this 4-byte body is read even though the wire length
    // is 0.
    const Bytes b = raw_packet(39, 0, 4, 0, hex("00000000"));
    Bytes stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    // The stream is fed whole, one byte at a time, and five bytes at a time. next is drained after
    // each feed, and both packets must appear with nothing left pending.
    for (const std::size_t chunk : {stream.size(), std::size_t {1}, std::size_t {5}}) {
        Deframer d;
        std::vector<Packet> got;
        for (std::size_t i = 0; i < stream.size(); i += chunk) {
            d.feed(stream.data() + i, std::min(chunk, stream.size() - i));
            Packet p;
            while (d.next(&p) == Deframer::Result::Packet)
                got.push_back(p);
        }
        ASSERT_EQ(got.size(), 2u) << "chunk " << chunk;
        EXPECT_EQ(got[0].header.cmd, 53);
        EXPECT_EQ(got[0].header.uid, 7u);
        EXPECT_EQ(got[0].body, account_body(1, 2));
        EXPECT_EQ(got[1].body, hex("00000000"));
        EXPECT_EQ(d.pending(), 0u);
    }
}

// Dropped skips one packet and keeps framing, so the follower with command 39 still comes out.
// Broken means a length cannot be trusted and every later next also fails. Flag 2 frames 3 bytes
// by the plain length and ignores the wire length of 999.
TEST(Codec, DeframerHostileHeaders)
{
    using R = Deframer::Result;
    const Bytes big(2000, 'A');
    // 2000 bytes of 'A' compress small. Stated as 100, their expansion exceeds 100 + 512 = 612.
    const Bytes big_packed = *lzo_compress(big.data(), big.size());
    struct Case
    {
        const char *what;
        Bytes packet;
        R first;
    };
    const Case cases[] = {
        {"garbage LZO body", raw_packet(1, 1, 8, 2, hex("1100")), R::Dropped},
        {"compressed flag with an empty body", raw_packet(1, 1, 8, 0, {}), R::Dropped},
        {"expands past the stated length + 512",
            raw_packet(1, 1, 100, static_cast<std::uint32_t>(big_packed.size()), big_packed), R::Dropped},
        {"truncated LZO stream", raw_packet(1, 1, 2000, 5, Bytes(big_packed.begin(), big_packed.begin() + 5)),
            R::Dropped},
        {"plain length 0xFFFFFFFF", raw_packet(1, 0, 0xFFFFFFFF, 0, {}), R::Broken},
        {"wire length 0x7FFFFFFF", raw_packet(1, 1, 16, 0x7FFFFFFF, {}), R::Broken},
        {"plain length past the bound", raw_packet(1, 1, kMaxPlainBody + 1, 3, hex("110000")), R::Broken},
        {"flag 2 reads the plain length", raw_packet(1, 2, 3, 999, hex("010203")), R::Packet},
    };
    const Bytes follower = raw_packet(39, 0, 4, 0, hex("00000000"));
    for (const auto &c : cases) {
        Deframer d;
        d.feed(c.packet.data(), c.packet.size());
        d.feed(follower.data(), follower.size());
        Packet p;
        EXPECT_EQ(d.next(&p), c.first) << c.what;
        if (c.first == R::Broken) {
            EXPECT_EQ(d.next(&p), R::Broken) << c.what << ": the stream stays unusable";
        } else {
            ASSERT_EQ(d.next(&p), R::Packet) << c.what << ": the following packet still frames";
            EXPECT_EQ(p.header.cmd, 39);
        }
    }
}

TEST(Rules, PhoneNormalisationAndValidity)
{
    struct Case
    {
        const char *in, *normalised;
        bool valid;
    };
    // Among these cases, the prefixes +86, 0086, 86, +, 00 and a leading 0 are stripped before a
    // number starting with 1, while 010 numbers are kept. Valid are 11 digits starting 13 or 15,
    // and 010 numbers of 11 or 12 digits. A second "+" after +86 is left in place and fails.
    const Case cases[] = {
        {"+8613812345678", "13812345678", true},
        {"008615912345678", "15912345678", true},
        {"8613812345678", "13812345678", true},
        {"+13812345678", "13812345678", true},
        {"0013812345678", "13812345678", true},
        {"013812345678", "13812345678", true},
        {"015912345678", "15912345678", true},
        {"01012345678", "01012345678", true},
        {"010123456789", "010123456789", true},
        {"0101234567", "0101234567", false},
        {"18612345678", "18612345678", false},
        {"1381234567", "1381234567", false},
        {"138123456789", "138123456789", false},
        {"1381234567a", "1381234567a", false},
        {"+86+3812345678", "+3812345678", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(normalize_phone(c.in), c.normalised) << c.in;
        EXPECT_EQ(phone_valid(normalize_phone(c.in)), c.valid) << c.in;
    }
}

TEST(Rules, FilteredWords)
{
    const std::string zhong_guo = "\xD6\xD0\xB9\xFA"; // 中国
    struct Case
    {
        FilterWord word;
        std::string text;
        bool flagged;
    };
    // Flag '0' needs the word as a contiguous run. Flag '1' and flag 0 need only every character
    // of the word somewhere in the text, in any order, so "cxbxa" matches but "cxbx" (no 'a') does
    // not. An empty word never flags.
    const Case cases[] = {
        {{"abc", '0'}, "xxabcxx", true},
        {{"abc", '0'}, "cxbxa", false},
        {{"abc", 0}, "cxbxa", true},
        {{"abc", '1'}, "cxbxa", true},
        {{"abc", '1'}, "cxbx", false},
        {{"", '0'}, "anything", false},
        {{"", '1'}, "anything", false},
        {{zhong_guo, '1'}, "\xB9\xFA" + std::string("x") + "\xD6\xD0", true},
        {{zhong_guo, '0'}, "\xB9\xFA\xD6\xD0", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(contains_filtered(c.text, {c.word}), c.flagged) << c.word.word << " in " << c.text;
}

TEST(Rules, MessageCutting)
{
    const std::string zhong = "\xD6\xD0";
    std::string chinese;
    for (int i = 0; i < 71; ++i)
        chinese += zhong;
    struct Case
    {
        std::string text;
        std::size_t len;
        std::vector<std::size_t> part_bytes;
    };
    // Parts hold at most len characters, and a two-byte character counts as one: 71 of them at 70
    // give 140 + 2 bytes, and "ab" + zhong + "cd" at 3 gives 4 + 2. Empty text gives one empty
    // part, and the parts always join back to the input.
    const Case cases[] = {
        {std::string(71, 'a'), 70, {70, 1}},
        {std::string(140, 'a'), 70, {70, 70}},
        {std::string(58, 'a'), 58, {58}},
        {"", 70, {0}},
        {chinese, 70, {140, 2}},
        {"ab" + zhong + "cd", 3, {4, 2}},
    };
    for (const auto &c : cases) {
        const auto parts = cut_message(c.text, c.len);
        ASSERT_TRUE(parts) << c.text;
        std::vector<std::size_t> sizes;
        std::string joined;
        for (const auto &p : *parts) {
            sizes.push_back(p.size());
            joined += p;
        }
        EXPECT_EQ(sizes, c.part_bytes) << c.text;
        EXPECT_EQ(joined, c.text);
    }
    EXPECT_FALSE(cut_message("\xD6", 70)) << "half a character is not text";
}

TEST(Rules, SendTime)
{
    struct Case
    {
        const char *text;
        bool ok;
        SendTime t;
    };
    // An empty string is accepted as a value-initialised time. Fields need 4 and 2 digits; any
    // separator is accepted and trailing fractions are ignored. Month 13, hour 24, missing seconds
    // and a non-digit year are refused.
    const Case cases[] = {
        {"", true, {}},
        {"2024-03-05 08:07:09", true, {2024, 3, 5, 8, 7, 9}},
        {"2024/03/05T08.07.09", true, {2024, 3, 5, 8, 7, 9}},
        {"2024-03-05 08:07:09.123", true, {2024, 3, 5, 8, 7, 9}},
        {"2024-3-5 8:7:9", false, {}},
        {"2024-13-05 08:07:09", false, {}},
        {"2024-03-05 24:07:09", false, {}},
        {"2024-03-05 08:07", false, {}},
        {"abcd-03-05 08:07:09", false, {}},
    };
    for (const auto &c : cases) {
        const auto t = parse_send_time(c.text);
        ASSERT_EQ(t.has_value(), c.ok) << c.text;
        if (t) {
            EXPECT_EQ(t->year, c.t.year);
            EXPECT_EQ(t->month, c.t.month);
            EXPECT_EQ(t->day, c.t.day);
            EXPECT_EQ(t->hour, c.t.hour);
            EXPECT_EQ(t->minute, c.t.minute);
            EXPECT_EQ(t->second, c.t.second);
        }
    }
}

TEST(Proxy, HandshakeBytes)
{
    EXPECT_EQ(socks4_request("127.0.0.1", 2036, 0x0100007F), hex("04 01 07F4 7F000001 00"));
    Bytes socks4a = hex("04 01 07F4 00000001 00");
    const std::string name = "sms.example";
    socks4a.insert(socks4a.end(), name.begin(), name.end());
    socks4a.push_back(0);
    EXPECT_EQ(socks4_request(name, 2036, std::nullopt), socks4a);
    EXPECT_EQ(socks5_greeting(true), hex("05 02 00 02"));
    EXPECT_EQ(socks5_greeting(false), hex("05 01 00"));
    EXPECT_EQ(*socks5_auth("u1", "p1"), hex("01 02 7531 02 7031"));
    EXPECT_EQ(*socks5_connect("a.b", 2036), hex("05 01 00 03 03 612E62 07F4"));
    EXPECT_EQ(http_connect_request("a.b", 2036, "", ""), "CONNECT a.b:2036 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(http_connect_request("a.b", 2036, "user", "pass"),
        "CONNECT a.b:2036 HTTP/1.0\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
}

TEST(Proxy, Base64Rfc4648)
{
    // The padded standard alphabet; bytes above 0x7F are encoded as unsigned values.
    const std::pair<const char *, const char *> cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(base64(in), out);
}

TEST(Proxy, HttpStatusLine)
{
    // An HTTP/1.x 200 status line passes, with the protocol name in any case. 407, HTTP/2 and
    // empty input fail.
    const std::pair<const char *, bool> cases[]
        = {{"HTTP/1.0 200 Connection established\r\n\r\n", true}, {"http/1.1 200 ok\r\n\r\n", true},
            {"HTTP/1.1 407 Proxy Authentication Required\r\n", false}, {"HTTP/2 200\r\n\r\n", false}, {"", false}};
    for (const auto &[reply, ok] : cases)
        EXPECT_EQ(http_connect_ok(reply), ok) << reply;
}
