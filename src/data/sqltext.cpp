/*
 * Turns names and values into SQL text. Identifiers are checked against one pattern, then quoted
 * in lower case. Strings have their quotes doubled, and LIKE patterns have their wildcards
 * escaped. checkDatabaseName adds reserved names on top of the identifier check.
 */
#include "sqltext.h"

#include "connection.h"
#include "messages.h"

#include <QRegularExpression>

namespace tamsa {

bool isValidIdentifier(const QString &name)
{
    static const QRegularExpression pattern(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_qs);
    return pattern.match(name).hasMatch();
}

QString sqlIdentifier(const QString &name)
{
    if (!isValidIdentifier(name))
        throw DbError(msg::BadIdentifier.arg(name), u"42602"_qs, false);
    // Example: GoodsID becomes "goodsid", which matches a column created unquoted.
    return u"\""_qs + name.toLower() + u"\""_qs;
}

QString sqlLiteral(const QString &value)
{
    QString v = value;
    return u"'"_qs + v.replace(u"'"_qs, u"''"_qs) + u"'"_qs;
}

QString likeEscape(const QString &text)
{
    QString escaped = text;
    // The backslash is escaped first; escaped later, it would double the backslashes just added
    // before % and _.
    return escaped.replace(u"\\"_qs, u"\\\\"_qs).replace(u"%"_qs, u"\\%"_qs).replace(u"_"_qs, u"\\_"_qs);
}

QString likeContains(const QString &text)
{
    return u'%' + likeEscape(text) + u'%';
}

QString checkDatabaseName(const QString &name)
{
    if (!isValidIdentifier(name))
        return msg::BadDatabaseName.arg(name);
    static const QString reserved[]
        = {RegistryDatabase, u"postgres"_qs, u"template0"_qs, u"template1"_qs, u"msdb"_qs, u"master"_qs};
    for (const QString &r : reserved)
        if (name.compare(r, Qt::CaseInsensitive) == 0)
            return msg::ReservedDatabaseName.arg(name);
    return {};
}

} // namespace tamsa
