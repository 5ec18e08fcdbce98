// The byte carriers of the packets: TCP (optionally through a proxy) and the web gateway.
#pragma once

#include "codec.h"
#include "proxy.h"
#include "tunables.h"

#include <memory>
#include <string>

namespace pelorin {

// The receiving side of a transport: the session's answer handlers.
class PacketSink
{
public:
    virtual ~PacketSink() = default;
    // False when the packet ends the session (the server's disconnect order).
    virtual bool on_packet(const Packet &packet) = 0;
    virtual void on_closed() = 0;
    virtual std::uint32_t user_id() const = 0;
};

class Transport
{
public:
    virtual ~Transport() = default;
    virtual bool open() = 0;
    // Builds the header, compresses and sends. The web gateway handles the answers before returning. Over TCP a
    // packet sent between connections dials at once, giving up at the deadline.
    virtual bool send(std::uint8_t cmd, const Bytes &body, Clock::time_point deadline) = 0;
    // Stops the worker and waits for it.
    virtual void close() = 0;
};

struct Endpoint
{
    std::string host;
    ProxySettings proxy;
    Tunables tunables;
};

std::unique_ptr<Transport> make_tcp_transport(const Endpoint &endpoint, PacketSink &sink);
std::unique_ptr<Transport> make_gateway_transport(const Endpoint &endpoint, PacketSink &sink);

} // namespace pelorin
