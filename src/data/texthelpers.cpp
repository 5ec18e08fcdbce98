#include "texthelpers.h"

#include "messages.h"

#include <QDate>
#include <QStringList>
#include <QSysInfo>

namespace tamsa {

bool IsDateText(const QString &text)
{
    const QString t = text.trimmed();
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
    return isIntegerPart(text.left(dot)) && isIntegerPart(text.mid(dot + 1));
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
