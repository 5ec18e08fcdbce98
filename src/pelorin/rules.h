// Number and text rules applied before sending: phone numbers, filtered words, message cutting, send times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

std::string normalize_phone(std::string_view number);
bool phone_valid(std::string_view number);
// Mobile numbers get the full message length; others lose room to the provider's prefix.
bool is_mobile(std::string_view number);

struct FilterWord
{
    std::string word;
    std::uint8_t mode = 0; // '0': the word as a whole; anything else: each of its characters anywhere
};

bool contains_filtered(std::string_view text, const std::vector<FilterWord> &words);

// GB code page (CP936) <-> UTF-16; nullopt for bytes that are not valid text in it.
std::optional<std::u16string> gb_to_utf16(std::string_view text);
std::optional<std::string> utf16_to_gb(std::u16string_view text);
std::optional<std::size_t> gb_char_count(std::string_view text);

// Cuts the text into pieces of at most part_len characters; an empty text is one empty part.
std::optional<std::vector<std::string>> cut_message(std::string_view text, std::size_t part_len);

constexpr std::string_view kHex16Prefix = "HEX16:";
inline bool is_hex16(std::string_view text)
{
    return text.substr(0, kHex16Prefix.size()) == kHex16Prefix;
}

struct SendTime
{
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "yyyy-MM-dd hh:mm:ss" by character positions; empty means at once. nullopt when malformed.
std::optional<SendTime> parse_send_time(std::string_view text);

// Signature placement: caller's position 1, or 0 with the server's flag set, puts it before the text.
bool signature_first(int caller_position, std::int32_t server_flag);

} // namespace pelorin
