// The gateway's password encoding: a DES variant in ECB mode, written as upper-case hexadecimal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelorin {

struct DesFlavour
{
    bool lsb_first = true; // bit 1 of a block is the lowest bit of byte 0
    bool sbox_lsb_first = true; // an S-box's first output position takes the value's lowest bit
    bool swap_final = false; // the standard swaps the halves after round 16
};

constexpr DesFlavour kStandardDes {false, false, true};

using Block = std::array<std::uint8_t, 8>;

Block des_encrypt(const Block &key, const Block &plain, DesFlavour flavour = {});

// Passwords of up to 24 bytes fit both record fields (48 hex digits and a NUL).
constexpr std::size_t kMaxPasswordBytes = 24;

// Writes the encoded password into a zero-filled field; false when it does not fit.
bool encode_password(
    std::string_view password, const std::uint8_t *name_field, std::uint8_t *field, std::size_t field_size);

} // namespace pelorin
