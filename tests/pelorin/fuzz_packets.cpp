// Fuzz target: bytes from the network through the packet framing, decompression and the answer handlers,
// as they arrive over TCP (a stream in arbitrary pieces) and in a web gateway response.
#include "codec.h"
#include "session.h"

#include <cstddef>
#include <cstdint>

namespace {

void dispatch(pelorin::Session &s, pelorin::Deframer &d)
{
    for (int guard = 0; guard < 100000; ++guard) {
        pelorin::Packet p;
        const auto r = d.next(&p);
        if (r == pelorin::Deframer::Result::Dropped)
            continue;
        if (r != pelorin::Deframer::Result::Packet || !s.on_packet(p))
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    pelorin::Session s;
    const std::uint8_t mode = data[0];
    data += 1;
    size -= 1;
    if (mode & 1) {
        const std::string response(reinterpret_cast<const char *>(data), size);
        if (auto payload = pelorin::gateway_payload("KORVANGATEWAY002" + response)) {
            pelorin::Deframer d;
            d.feed(payload->data(), payload->size());
            dispatch(s, d);
        }
    } else {
        // Pieces of a size taken from the mode byte, as a socket might deliver them.
        const std::size_t piece = 1 + (mode >> 1) * 7;
        pelorin::Deframer d;
        for (std::size_t off = 0; off < size; off += piece) {
            d.feed(data + off, std::min(piece, size - off));
            dispatch(s, d);
        }
    }
    // Read everything the handlers stored, as a caller would.
    char phone[32], phone2[32], phone3[32], text[256], time[32], sig[32];
    for (int i = 0; i < 1100 && s.get(phone, phone2, phone3, text, time) >= 0; ++i) { }
    s.signature(sig);
    s.max_len();
    s.capability(3);
    return 0;
}
