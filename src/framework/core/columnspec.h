// A grid column at run time: what the dictionary says, plus display format and masking.
#pragma once

#include "dictionary.h"

#include <QList>
#include <QString>

namespace tamsa {

struct ColumnSpec
{
    QString field;
    QString title;
    QString hint;
    int width = 0;
    bool readOnly = false;
    bool visible = true;
    bool fixed = false;
    bool key = false;
    QString format; // "0.##", "0.#####", "0.00"; empty shows the value as it is
    bool masked = false; // cost prices or prices the operator may not see: "******" everywhere

    static QList<ColumnSpec> fromDictionary(const DictEntry &entry);
    // Back to dictionary columns, keeping titles where they came from (EFieldName or CFieldName).
    static QList<DictColumn> toDictionary(const QList<ColumnSpec> &columns, bool hasEFieldName);
};

// Formats an exact number with a pattern of '0' (always shown) and '#' (shown when not zero) decimals.
QString formatNumber(const Decimal &value, const QString &pattern);

} // namespace tamsa
