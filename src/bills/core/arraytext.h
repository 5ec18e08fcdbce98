// The text form in which the posting steps hand arrays of values to the server's set-based functions
// ("{\"a\",\"b\"}"): each element quoted, so any text travels as it is. Internal to the document engine.
#pragma once

#include "sqlvalue.h"

namespace tamsa::bills {

class ArrayText
{
public:
    void add(const QString &text)
    {
        m_text += m_text.isEmpty() ? u"{"_qs : u","_qs;
        QString t = text;
        t.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
        m_text += u'"' + t + u'"';
    }
    void add(qint64 v) { add(QString::number(v)); }
    void add(const Decimal &v) { add(v.toString()); }
    SqlValue value() const { return m_text.isEmpty() ? u"{}"_qs : m_text + u'}'; }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

} // namespace tamsa::bills
