/*
 * Small text checks and conversions: date and number tests, character-set conversion through
 * iconv, building quoted lists, and left, right and repeat helpers that treat negative counts as
 * zero. ConvertEncoding opens and closes its own iconv handle on each call.
 */
#include "texthelpers.h"

#include "messages.h"

#include <QDate>
#include <QStringList>
#include <QSysInfo>

#include <iconv.h>

namespace tamsa {

bool IsDateText(const QString &text)
{
    const QString t = text.trimmed();
    // Both patterns are tried, so padded and unpadded months and days pass; surrounding spaces are
    // ignored.
    return QDate::fromString(t, u"yyyy-MM-dd"_qs).isValid() || QDate::fromString(t, u"yyyy-M-d"_qs).isValid();
}

namespace {
// A failed conversion counts as -99999999, which is below the accepted range.
bool isIntegerPart(const QString &part)
{
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    return ok && value >= -99999998;
}
} // namespace

bool IsNumberText(const QString &text)
{
    const auto dot = text.indexOf(u'.');
    if (dot < 0)
        return isIntegerPart(text);
    // Only the first dot splits, so "1.2.3" fails on "2.3", while "-3.5" passes because each part
    // is tested on its own.
    return isIntegerPart(text.left(dot)) && isIntegerPart(text.mid(dot + 1));
}

std::optional<QByteArray> ConvertEncoding(const QByteArray &bytes, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
        return std::nullopt;
    // Four bytes out for each byte in covers every pair of these character sets.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    QByteArray in = bytes;
    char *inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char *outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    // One call converts the whole input; any failure gives nullopt rather than partial output.
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return std::nullopt;
    // outLeft is the space left unused, so the buffer is cut to the bytes actually written.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

QString QuotedList(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString normalised = text;
    normalised.replace(u"，"_qs, u","_qs);
    QStringList items = normalised.split(u',');
    for (QString &item : items)
        item = u"''"_qs + item.replace(u"'"_qs, u"''''"_qs) + u"''"_qs;
    return items.join(u',');
}

QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    QString result = text;
    return result.replace(oldText, newText, Qt::CaseSensitive);
}

QString RepeatText(const QString &text, int count)
{
    return count > 0 ? text.repeated(count) : QString();
}

QString LeftText(const QString &text, int count)
{
    return text.left(std::max(count, 0));
}

QString RightText(const QString &text, int count)
{
    return text.right(std::max(count, 0));
}

QString GetComputerNameText()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? msg::ComputerNameUnknown : name.left(255);
}

} // namespace tamsa
