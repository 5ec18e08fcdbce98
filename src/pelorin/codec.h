// Packet framing: the 28-byte header, LZO bodies, stream reassembly and the web gateway's hexadecimal form.
#pragma once

#include "wire.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin {

constexpr std::size_t kHeaderSize = 28;
constexpr std::uint32_t kMagic = 0x0B56AFFF;
constexpr std::uint32_t kProtocol = 2;

// Bodies from the peer are bounded: no answer of the protocol comes near a mebibyte.
constexpr std::uint32_t kMaxPlainBody = 1u << 20;
constexpr std::uint32_t kMaxWireBody = kMaxPlainBody + kMaxPlainBody / 16 + 64 + 3;
// The decompressor may write this far past the stated length.
constexpr std::uint32_t kDecompressSlack = 512;

struct Header
{
    std::uint8_t cmd = 0;
    std::uint8_t compressed = 0;
    std::uint32_t uid = 0;
    std::uint32_t plain_len = 0;
    std::uint32_t wire_len = 0; // header[20]

    // Bytes that follow the header on the wire.
    std::uint32_t body_len() const { return compressed == 1 ? wire_len : plain_len; }
    bool acceptable() const { return plain_len <= kMaxPlainBody && body_len() <= kMaxWireBody; }
};

Header parse_header(const std::uint8_t *p);

// LZO1X-1; nullopt only when the library refuses.
std::optional<Bytes> lzo_compress(const std::uint8_t *data, std::size_t size);
// The safe decompressor into plain_len + 512 bytes; nullopt when the body does not fit or is malformed.
std::optional<Bytes> lzo_decompress(const std::uint8_t *data, std::size_t size, std::uint32_t plain_len);

// Header and compressed body as sent by the client.
std::optional<Bytes> encode_packet(std::uint8_t cmd, std::uint32_t uid, const Bytes &body);

struct Packet
{
    Header header;
    Bytes body; // decompressed
};

// Reassembles packets from a byte stream. A header with an unacceptable length poisons the stream:
// nothing after it can be framed, so the caller must drop the connection.
class Deframer
{
public:
    enum class Result { Packet, NeedMore, Dropped, Broken };

    void feed(const std::uint8_t *data, std::size_t size);
    // Packet: *out holds the next one. Dropped: a body that did not decompress was skipped.
    Result next(Packet *out);
    void reset();
    std::size_t pending() const { return buf_.size() - pos_; }

private:
    Bytes buf_;
    std::size_t pos_ = 0;
    bool broken_ = false;
};

std::string hex_upper(const std::uint8_t *data, std::size_t size);

constexpr std::string_view kGatewayTag = "KORVANGATEWAY002";

// The form body posted to the web gateway for one packet.
std::string gateway_form(const Bytes &packet);
// The bytes carried by a gateway response; nullopt without the tag. Decoding stops at the first
// character that is not a hexadecimal digit and ignores an odd last digit.
std::optional<Bytes> gateway_payload(std::string_view response);

} // namespace pelorin
