// Small text helpers used across windows.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tamsa {

// True when the text is a date in the program's format "yyyy-MM-dd".
bool IsDateText(const QString &text);
// An integer, or two integers joined by the first "." (each part trimmed).
bool IsNumberText(const QString &text);
// "a，b" -> "''a'',''b''": items for use inside a quoted SQL literal; quotes inside an
// item are escaped for both levels of quoting.
QString QuotedList(const QString &text);
QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText);
QString RepeatText(const QString &text, int count);
QString LeftText(const QString &text, int count);
QString RightText(const QString &text, int count);
// `bytes` from one character set to another through iconv ("UTF-8", "GB18030", "GBK"); std::nullopt when a
// character has no place in the target or the input is not valid in the source.
std::optional<QByteArray> ConvertEncoding(const QByteArray &bytes, const char *to, const char *from);
// The local computer's name (at most 255 characters), or "Unkown".
QString GetComputerNameText();

} // namespace tamsa
