// Socket helpers: IPv4 resolution, connecting with a deadline, and deadline-bound reads and writes that
// give up when a stop flag is raised.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pelorin {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Dotted IPv4 first, then a name lookup; the address in network order.
std::optional<std::uint32_t> resolve_ipv4(const std::string &host);

// A non-blocking socket connected to addr:port, or -1.
int connect_ipv4(std::uint32_t addr, std::uint16_t port, Clock::time_point deadline, const std::atomic<bool> *stop);

bool send_all(int fd, const void *data, std::size_t size, Clock::time_point deadline, const std::atomic<bool> *stop);
// Reads exactly size bytes; false on timeout, close or error.
bool recv_exact(int fd, void *data, std::size_t size, Clock::time_point deadline, const std::atomic<bool> *stop);

void close_fd(int &fd);

// Milliseconds since an arbitrary start, as the keep-alive body carries them.
std::uint32_t tick_count();

} // namespace pelorin
