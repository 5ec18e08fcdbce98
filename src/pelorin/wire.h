// Little-endian fields and fixed-size text fields of the packet records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put_u32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put_i32(std::uint8_t *p, std::int32_t v)
{
    put_u32(p, static_cast<std::uint32_t>(v));
}

inline std::uint16_t get_u16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t get_u32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t get_i32(const std::uint8_t *p)
{
    return static_cast<std::int32_t>(get_u32(p));
}

// A text field holds the text and at least one NUL; text that does not fit is refused, never cut.
inline bool fits_field(std::string_view s, std::size_t field)
{
    return s.size() < field;
}

inline bool put_text(std::uint8_t *field, std::size_t size, std::string_view s)
{
    std::memset(field, 0, size);
    if (!fits_field(s, size))
        return false;
    std::memcpy(field, s.data(), s.size());
    return true;
}

// Reads a text field from the peer, which may lack its NUL.
inline std::string get_text(const std::uint8_t *field, std::size_t size)
{
    const auto *end = static_cast<const std::uint8_t *>(std::memchr(field, 0, size));
    return {reinterpret_cast<const char *>(field), end ? static_cast<std::size_t>(end - field) : size};
}

// A caller's fixed-size array, which may lack its NUL.
inline std::string_view bounded(const char *s, std::size_t size)
{
    if (!s)
        return {};
    const auto *end = static_cast<const char *>(std::memchr(s, 0, size));
    return {s, end ? static_cast<std::size_t>(end - s) : size};
}

inline std::string_view arg(const char *s)
{
    return s ? std::string_view(s) : std::string_view();
}

} // namespace pelorin
