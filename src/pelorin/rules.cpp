/*
 * Holds the text rules applied before a send: normalizing and checking phone numbers, finding
 * filtered words, parsing a send time and placing the signature. Text arrives in the GB code page.
 * Counting characters and splitting messages convert it to UTF-16 with iconv, so that a two-byte
 * GB character counts as one and is never cut in half, and each part is converted back.
 */
#include "rules.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace pelorin {

std::string normalize_phone(std::string_view n)
{
    // The first matching prefix and how many characters it loses.
    static constexpr std::pair<std::string_view, std::size_t> kRules[]
        = {{"+86", 3}, {"0086", 4}, {"86", 2}, {"+", 1}, {"00", 2}, {"013", 1}, {"015", 1}};
    for (const auto &[prefix, drop] : kRules) {
        if (n.substr(0, prefix.size()) == prefix) {
            n.remove_prefix(drop);
            break;
        }
    }
    return std::string(n);
}

bool is_mobile(std::string_view n)
{
    return n.substr(0, 2) == "13" || n.substr(0, 2) == "15";
}

// Only digits and '+' are allowed. A mobile needs exactly 11 characters; any other number needs a
// leading 0 and 11 or 12 characters. An empty string fails both tests.
bool phone_valid(std::string_view n)
{
    for (char c : n)
        if (!((c >= '0' && c <= '9') || c == '+'))
            return false;
    if (is_mobile(n))
        return n.size() == 11;
    return n.substr(0, 1) == "0" && (n.size() == 11 || n.size() == 12);
}

namespace {

// Length of the GB character starting at text[i]: lead bytes 0x81-0xFE take a second byte.
std::size_t gb_char_len(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte in the last position counts as one byte, so no read goes past the end.
    return (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
}

// iconv_open's failure value, (iconv_t)-1, spelled without an integer-to-pointer cast.
const iconv_t kIconvFailed = [] {
    iconv_t failed;
    const std::intptr_t minus_one = -1;
    std::memcpy(&failed, &minus_one, sizeof failed);
    return failed;
}();

template<class Out, class In>
std::optional<Out> convert(const char *to, const char *from, const In &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == kIconvFailed)
        return std::nullopt;
    using Unit = typename Out::value_type;
    Out out;
    // Leaves room for twice the input units plus four. A conversion needing more stops with E2BIG
    // and is rejected by the check below.
    out.resize(in.size() * 2 + 4);
    // iconv's interface is not const-correct.
    char *src = const_cast<char *>(reinterpret_cast<const char *>(in.data()));
    std::size_t src_left = in.size() * sizeof(typename In::value_type);
    char *dst = reinterpret_cast<char *>(out.data());
    std::size_t dst_left = out.size() * sizeof(Unit);
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    // Any stop, whether an invalid or incomplete sequence or a full buffer, gives nullopt rather
    // than part of the text.
    if (rc == static_cast<std::size_t>(-1) || src_left != 0)
        return std::nullopt;
    // dst_left is in bytes, so it is divided by the unit size to trim the unused tail.
    out.resize(out.size() - dst_left / sizeof(Unit));
    return out;
}

} // namespace

bool contains_filtered(std::string_view text, const std::vector<FilterWord> &words)
{
    for (const auto &w : words) {
        if (w.word.empty())
            continue; // an empty word would flag every text
        // Mode '0' needs the word as one contiguous substring. Any other mode needs each GB
        // character of the word somewhere in the text, in any order; for example, "AB" matches
        // "BxA".
        if (w.mode == '0') {
            if (text.find(w.word) != std::string_view::npos)
                return true;
            continue;
        }
        bool all = true;
        const std::string_view word = w.word;
        for (std::size_t i = 0; i < word.size() && all;) {
            const std::size_t len = gb_char_len(word, i);
            all = text.find(word.substr(i, len)) != std::string_view::npos;
            i += len;
        }
        if (all)
            return true;
    }
    return false;
}

std::optional<std::u16string> gb_to_utf16(std::string_view text)
{
    return convert<std::u16string>("UTF-16LE", "CP936", text);
}

std::optional<std::string> utf16_to_gb(std::u16string_view text)
{
    return convert<std::string>("CP936", "UTF-16LE", text);
}

std::optional<std::size_t> gb_char_count(std::string_view text)
{
    auto wide = gb_to_utf16(text);
    if (!wide)
        return std::nullopt;
    // Counts UTF-16 units, so a two-byte GB character counts as one. Text that is not valid CP936
    // gives nullopt.
    return wide->size();
}

std::optional<std::vector<std::string>> cut_message(std::string_view text, std::size_t part_len)
{
    auto wide = gb_to_utf16(text);
    if (!wide || part_len == 0)
        return std::nullopt;
    std::vector<std::string> parts;
    const std::u16string_view all = *wide;
    std::size_t pos = 0;
    // The do-while yields one empty part for empty text. For example, 150 characters with a
    // part_len of 70 give parts of 70, 70 and 10.
    do {
        auto part = utf16_to_gb(all.substr(pos, part_len));
        if (!part)
            return std::nullopt;
        parts.push_back(std::move(*part));
        pos += part_len;
    } while (pos < all.size());
    return parts;
}

std::optional<SendTime> parse_send_time(std::string_view t)
{
    if (t.empty())
        return SendTime {};
    // Only digits at fixed positions are read, as in "YYYY-MM-DD hh:mm:ss". The characters between
    // them and anything after the 19th are not checked.
    if (t.size() < 19)
        return std::nullopt;
    // A non-digit yields -1, which every range check below rejects.
    auto num = [&](std::size_t pos, std::size_t len) -> int {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    SendTime st;
    st.year = static_cast<std::uint16_t>(y);
    st.month = static_cast<std::uint16_t>(mo);
    st.day = static_cast<std::uint16_t>(d);
    st.hour = static_cast<std::uint16_t>(h);
    st.minute = static_cast<std::uint16_t>(mi);
    st.second = static_cast<std::uint16_t>(s);
    return st;
}

bool signature_first(int caller_position, std::int32_t server_flag)
{
    // Position 1 always puts the signature first, 0 defers to the server's flag, and any other
    // value, such as 2, never puts it first.
    return caller_position == 1 || (caller_position == 0 && server_flag != 0);
}

} // namespace pelorin
