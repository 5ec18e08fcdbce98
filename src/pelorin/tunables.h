// Timings and ports of the transports. Fixed in the shipped library; tests shorten them.
#pragma once

#include <chrono>
#include <cstdint>

namespace pelorin {

struct Tunables
{
    std::chrono::milliseconds silence {40000}; // no answer since a send: reconnect
    std::chrono::milliseconds keepalive {50000}; // since the last send: keep-alive
    std::chrono::milliseconds gateway_keepalive {16666};
    std::chrono::milliseconds send_giveup {10000};
    std::chrono::milliseconds proxy_wait {10000};
    std::chrono::milliseconds connect_wait {10000};
    std::chrono::milliseconds backoff_min {1000};
    std::chrono::milliseconds backoff_max {10000};
    std::chrono::milliseconds http_timeout {30000};
    std::uint16_t server_port = 2036;
    std::uint16_t gateway_port = 80;
};

// Read when a transport opens.
Tunables &tunables();

} // namespace pelorin
