// Command codes and the bodies of the requests the client sends.
#pragma once

#include "rules.h"
#include "wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin {

namespace cmd {
// The codes are single bytes, the type Transport::send takes.
constexpr std::uint8_t kLogin = 1;
constexpr std::uint8_t kChangePassword = 2;
constexpr std::uint8_t kBalance = 37;
constexpr std::uint8_t kWords = 39;
constexpr std::uint8_t kStatus = 51;
constexpr std::uint8_t kInbox = 53;
constexpr std::uint8_t kCancel = 98;
constexpr std::uint8_t kInbox3 = 99;
constexpr std::uint8_t kKeepAlive = 100;
constexpr std::uint8_t kSend = 101;
constexpr std::uint8_t kSignature = 125;
constexpr std::uint8_t kBlocked = 239;
constexpr std::uint8_t kDisconnect = 255;
} // namespace cmd

// The sizes match the builders' offsets: the login account fills bytes 104-107, and a send
// record's time ends at byte 315 of 332.
constexpr std::size_t kLoginBodySize = 108;
constexpr std::size_t kChangePasswordBodySize = 88;
constexpr std::size_t kSendRecordSize = 332;

// Field sizes of the records.
constexpr std::size_t kNameField = 32;
// This name field is half the login one, so a name that fits a login can be refused when changing
// the password.
constexpr std::size_t kChangeNameField = 16;
constexpr std::size_t kSubnoField = 32;
constexpr std::size_t kPhoneField = 32;
// Content starts at offset 120 of a record and ends at 299, just before the time.
constexpr std::size_t kContentField = 180;

std::optional<Bytes> login_body(std::string_view name, std::string_view password, std::int32_t account);
std::optional<Bytes> change_password_body(std::uint32_t uid, std::string_view name, std::string_view password);
Bytes account_body(std::int32_t account, std::uint32_t uid); // balance, inbox, blocked numbers
Bytes status_body(std::int32_t account, std::int32_t msgid);
Bytes cancel_body(std::int32_t account, std::uint32_t uid, std::int32_t msgid);
Bytes keepalive_body(std::uint32_t tick);

struct SendRecord
{
    std::int32_t filtered = 0;
    std::int32_t account = 0;
    std::uint32_t uid = 0;
    std::string subno;
    std::string phone;
    std::string content;
    SendTime time;
};

// nullopt when a text does not fit its field.
std::optional<Bytes> send_body(const std::vector<SendRecord> &records);

} // namespace pelorin
