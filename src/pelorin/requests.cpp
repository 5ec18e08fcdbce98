/*
 * Lays out request bodies as zero-filled buffers of fixed size, with the put_ helpers writing each
 * field at a fixed offset; bytes that are not written stay zero. Builders that copy texts return
 * nullopt when a text does not fit its field. The password builders hand the password to
 * encode_password together with a pointer to the name field written just before.
 */
#include "requests.h"

#include "cipher.h"

namespace pelorin {

std::optional<Bytes> login_body(std::string_view name, std::string_view password, std::int32_t account)
{
    Bytes b(kLoginBodySize, 0);
    put_u32(&b[0], 2);
    put_u32(&b[4], 0x0B562716);
    // The short-circuit order writes the name before encode_password runs. The password goes into
    // a 56-byte area at offset 40, ending where the account begins at 104.
    if (!put_text(&b[8], kNameField, name) || !encode_password(password, &b[8], &b[40], 56))
        return std::nullopt;
    put_i32(&b[104], account);
    return b;
}

std::optional<Bytes> change_password_body(std::uint32_t uid, std::string_view name, std::string_view password)
{
    Bytes b(kChangePasswordBodySize, 0);
    b[0] = 1;
    put_u32(&b[4], uid);
    // Here the name field is 16 bytes at offset 8, and the password area is 64 bytes at offset 24,
    // filling the 88-byte body.
    if (!put_text(&b[8], kChangeNameField, name) || !encode_password(password, &b[8], &b[24], 64))
        return std::nullopt;
    return b;
}

Bytes account_body(std::int32_t account, std::uint32_t uid)
{
    Bytes b(8, 0);
    put_i32(&b[0], account);
    put_u32(&b[4], uid);
    return b;
}

Bytes status_body(std::int32_t account, std::int32_t msgid)
{
    Bytes b(52, 0);
    put_i32(&b[0], account);
    put_u32(&b[4], 1);
    put_i32(&b[8], msgid);
    put_u32(&b[16], 1);
    return b;
}

Bytes cancel_body(std::int32_t account, std::uint32_t uid, std::int32_t msgid)
{
    Bytes b(20, 0);
    put_i32(&b[0], account);
    put_u32(&b[4], uid);
    put_u32(&b[8], 1);
    put_i32(&b[12], msgid);
    return b;
}

Bytes keepalive_body(std::uint32_t tick)
{
    Bytes b(4, 0);
    put_u32(&b[0], tick);
    return b;
}

std::optional<Bytes> send_body(const std::vector<SendRecord> &records)
{
    // A four-byte count followed by one 332-byte record per entry. No records gives just a count
    // of 0.
    Bytes b(4 + records.size() * kSendRecordSize, 0);
    put_u32(&b[0], static_cast<std::uint32_t>(records.size()));
    std::uint8_t *r = b.data() + 4;
    for (const auto &rec : records) {
        put_i32(r + 0, rec.filtered);
        put_u32(r + 4, 1);
        put_u32(r + 8, 1);
        put_i32(r + 16, rec.account);
        put_u32(r + 20, rec.uid);
        if (!put_text(r + 24, kSubnoField, rec.subno) || !put_text(r + 56, 32, "SDK")
            || !put_text(r + 88, kPhoneField, rec.phone) || !put_text(r + 120, kContentField, rec.content))
            return std::nullopt;
        // Eight 16-bit words at offset 300 in the order year, month, 0, day, hour, minute, second,
        // 0.
        const std::uint16_t t[8]
            = {rec.time.year, rec.time.month, 0, rec.time.day, rec.time.hour, rec.time.minute, rec.time.second, 0};
        for (std::size_t i = 0; i < 8; ++i)
            put_u16(r + 300 + 2 * i, t[i]);
        r += kSendRecordSize;
    }
    return b;
}

} // namespace pelorin
