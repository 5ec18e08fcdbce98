/*
 * Encrypts single 8-byte blocks with DES under switchable bit conventions, and uses that to turn a
 * password into hexadecimal record text. des_encrypt unpacks key and block into one byte per bit,
 * derives sixteen subkeys, runs the Feistel rounds and packs the result. DesFlavour chooses three
 * things: the bit order within bytes, the order of S-box output bits, and whether the halves swap
 * before the final permutation. encode_password splits the password into 8-byte blocks and
 * encrypts each one on its own under a key copied from name_field. It then writes two upper-case
 * hex digits per output byte.
 */
#include "cipher.h"

#include <algorithm>
#include <cstring>

namespace pelorin {
namespace {

// Permutation tables and S-boxes of the Data Encryption Standard; positions count from 1.
constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22,
    14, 6, 64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3, 61, 53, 45, 37,
    29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22,
    62, 30, 37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27, 34, 2, 42, 10,
    50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};

constexpr std::uint8_t kE[48] = {32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17, 16,
    17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10, 2, 8, 24, 14, 32, 27, 3,
    9, 19, 13, 30, 6, 22, 11, 4, 25};

constexpr std::uint8_t kPc1[56]
    = {57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36, 63,
        55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};

constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13,
    2, 41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kS[8][64]
    = {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8, 4,
           1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
        {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5, 0,
            14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
        {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1, 13,
            6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
        {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9, 10,
            6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
        {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6, 4,
            2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
        {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8, 9,
            14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
        {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6, 1,
            4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
        {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2, 7,
            11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}};

// Bits are kept one per byte, index 0 = bit 1 of the tables.
using Bits64 = std::array<std::uint8_t, 64>;

// Bit n comes from byte n / 8. With lsb_first it is bit n % 8 counted from the low end, otherwise
// from the high end. For n = 9 that is byte 1, shift 1 in the first case and shift 6 in the
// second.
Bits64 unpack(const Block &b, bool lsb_first)
{
    Bits64 out {};
    for (int n = 0; n < 64; ++n) {
        const int shift = lsb_first ? n % 8 : 7 - n % 8;
        out[n] = static_cast<std::uint8_t>((b[n / 8] >> shift) & 1);
    }
    return out;
}

// Inverts unpack for the same lsb_first. Each bit is ORed into a zeroed block, so every element of
// bits must be 0 or 1.
Block pack(const Bits64 &bits, bool lsb_first)
{
    Block out {};
    for (int n = 0; n < 64; ++n) {
        const int shift = lsb_first ? n % 8 : 7 - n % 8;
        out[n / 8] = static_cast<std::uint8_t>(out[n / 8] | (bits[n] << shift));
    }
    return out;
}

} // namespace

Block des_encrypt(const Block &key, const Block &plain, DesFlavour flavour)
{
    const Bits64 k = unpack(key, flavour.lsb_first);
    // PC-1 keeps 56 of the 64 key bits. cd[0..27] is the C half and cd[28..55] the D half, and the
    // two halves rotate separately.
    std::uint8_t cd[56];
    for (int i = 0; i < 56; ++i)
        cd[i] = k[kPc1[i] - 1];

    std::uint8_t subkeys[16][48];
    for (int round = 0; round < 16; ++round) {
        // Each step rotates both halves left by one position, with one or two steps per round. The
        // rotation accumulates from round to round, so subkeys must be derived in round order.
        for (int s = 0; s < kShifts[round]; ++s) {
            const std::uint8_t c0 = cd[0];
            const std::uint8_t d0 = cd[28];
            std::memmove(cd, cd + 1, 27);
            std::memmove(cd + 28, cd + 29, 27);
            cd[27] = c0;
            cd[55] = d0;
        }
        for (int i = 0; i < 48; ++i)
            subkeys[round][i] = cd[kPc2[i] - 1];
    }

    const Bits64 in = unpack(plain, flavour.lsb_first);
    std::uint8_t lr[64];
    // Table entries count from 1, so every lookup subtracts 1 to get an index into the unpacked
    // bits.
    for (int i = 0; i < 64; ++i)
        lr[i] = in[kIp[i] - 1];
    std::uint8_t *l = lr;
    std::uint8_t *r = lr + 32;

    // In each round, R is expanded to 48 bits, XORed with that round's subkey, reduced to 32 bits
    // through the S-boxes and P, and XORed into L. The old R then becomes the new L.
    for (auto &subkey : subkeys) {
        std::uint8_t x[48];
        for (int i = 0; i < 48; ++i)
            x[i] = static_cast<std::uint8_t>(r[kE[i] - 1] ^ subkey[i]);
        std::uint8_t sout[32];
        for (std::size_t box = 0; box < 8; ++box) {
            const std::uint8_t *b = x + 6 * box;
            // The outer two bits of each 6-bit group select the row and the inner four select the
            // column. For example, bits 1,0,1,1,0,1 give row 3, column 6, and entry 3 * 16 + 6 =
            // 54 of that box.
            const int row = (b[0] << 1) | b[5];
            const int col = (b[1] << 3) | (b[2] << 2) | (b[3] << 1) | b[4];
            const int v = kS[box][row * 16 + col];
            for (std::size_t j = 0; j < 4; ++j) {
                // With sbox_lsb_first the value's bit 0 goes to the first output position;
                // otherwise bit 3 does.
                const auto shift = flavour.sbox_lsb_first ? j : 3 - j;
                sout[4 * box + j] = static_cast<std::uint8_t>((v >> shift) & 1);
            }
        }
        std::uint8_t next_r[32];
        for (int i = 0; i < 32; ++i)
            next_r[i] = static_cast<std::uint8_t>(l[i] ^ sout[kP[i] - 1]);
        // l and r point into the two halves of lr, so these copies update lr in place. The
        // non-swapped final step reads lr directly for that reason.
        std::memcpy(l, r, 32);
        std::memcpy(r, next_r, 32);
    }

    std::uint8_t pre[64];
    // With swap_final the output is R then L, as kStandardDes asks. Without it the halves stay L
    // then R, so the same key gives a different ciphertext.
    if (flavour.swap_final) {
        std::memcpy(pre, r, 32);
        std::memcpy(pre + 32, l, 32);
    } else {
        std::memcpy(pre, lr, 64);
    }
    Bits64 out {};
    for (int i = 0; i < 64; ++i)
        out[i] = pre[kFp[i] - 1];
    return pack(out, flavour.lsb_first);
}

// Every started 8-byte block needs 16 hex digits, and at least one byte must stay zero. So 24
// bytes make 3 blocks and 48 digits, and field_size must be at least 49. An empty password writes
// nothing and returns true for any nonzero field_size.
bool encode_password(
    std::string_view password, const std::uint8_t *name_field, std::uint8_t *field, std::size_t field_size)
{
    std::memset(field, 0, field_size);
    if (password.size() > kMaxPasswordBytes || ((password.size() + 7) / 8) * 16 >= field_size)
        return false;
    Block key {};
    // The key is the first eight bytes of name_field exactly as they are, so name_field must have
    // at least eight readable bytes.
    std::memcpy(key.data(), name_field, key.size());
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t pos = 0;
    for (std::size_t off = 0; off < password.size(); off += 8) {
        Block plain {};
        // The last block is padded with zero bytes up to eight.
        std::memcpy(plain.data(), password.data() + off, std::min<std::size_t>(8, password.size() - off));
        // Uses the default DesFlavour, not kStandardDes. Blocks are encrypted independently, so
        // equal 8-byte blocks produce equal hex text.
        for (std::uint8_t byte : des_encrypt(key, plain)) {
            field[pos++] = static_cast<std::uint8_t>(kHex[byte >> 4]);
            field[pos++] = static_cast<std::uint8_t>(kHex[byte & 15]);
        }
    }
    return true;
}

} // namespace pelorin
