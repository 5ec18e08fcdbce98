/*
 * Converts dictionary columns into grid columns and back, and formats exact numbers with a '0'/'#'
 * decimal pattern.
 */
#include "columnspec.h"

namespace tamsa {

QList<ColumnSpec> ColumnSpec::fromDictionary(const DictEntry &entry)
{
    QList<ColumnSpec> specs;
    for (const DictColumn &c : entry.columns) {
        ColumnSpec s;
        s.field = c.fieldName;
        // The title is EFieldName or CFieldName as the entry says; CFieldName is always kept as
        // the hint.
        s.title = c.title(entry.hasEFieldName);
        s.hint = c.cFieldName;
        s.width = c.width;
        s.readOnly = c.readOnly;
        s.visible = c.visible;
        s.fixed = c.fixed;
        s.key = c.key;
        specs << s;
    }
    return specs;
}

QList<DictColumn> ColumnSpec::toDictionary(const QList<ColumnSpec> &columns, bool hasEFieldName)
{
    QList<DictColumn> list;
    for (const ColumnSpec &s : columns) {
        DictColumn c;
        c.fieldName = s.field;
        // Reverse of fromDictionary; without EFieldName the hint has nowhere to go and is dropped,
        // and format and masked are never stored.
        if (hasEFieldName) {
            c.eFieldName = s.title;
            c.cFieldName = s.hint;
        } else {
            c.cFieldName = s.title;
        }
        c.width = s.width;
        c.readOnly = s.readOnly;
        c.visible = s.visible;
        c.fixed = s.fixed;
        c.key = s.key;
        list << c;
    }
    return list;
}

QString formatNumber(const Decimal &value, const QString &pattern)
{
    const auto dot = pattern.indexOf(u'.');
    const QString decimals = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int required = static_cast<int>(decimals.count(u'0'));
    const int allowed = static_cast<int>(decimals.size());
    QString text = value.rounded(allowed).toString();
    // Example with "0.##": a rounded text "2.50" loses its trailing zero to give "2.5", and "2.00"
    // loses both zeros and then the point to give "2".
    if (allowed > required) {
        // Optional decimals drop their trailing zeros.
        const auto point = text.indexOf(u'.');
        qsizetype end = text.size();
        while (end > point + 1 + required && text[end - 1] == u'0')
            --end;
        if (end == point + 1)
            --end;
        text.truncate(end);
    }
    return text;
}

} // namespace tamsa
