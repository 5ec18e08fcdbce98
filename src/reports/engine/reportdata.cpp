/*
 * Holds report data in memory. MemoryDataSet keeps field names with a name-to-column index and
 * stores rows as vectors of SqlValue. MemoryReportData owns the named sets and a map of module
 * rights. loadJsonData fills both, plus the template variables, from one JSON object. Rows are
 * widened only as needed: setValue adds an unknown field and grows just the row it writes, so
 * earlier rows can be shorter than the field list, and value() reads past a row's end as an empty
 * SqlValue.
 */
#include "reportdata.h"

#include <QJsonArray>

namespace tamsa::reports {

FieldRight ReportDataSet::fieldRight(int field) const
{
    // fieldNames().value() gives an empty string for an index out of range; that matches neither
    // name, so such a field needs no right.
    const QString name = fieldNames().value(field);
    if (name.compare(u"CPrice"_qs, Qt::CaseInsensitive) == 0
        || name.compare(u"LastBuyPrice"_qs, Qt::CaseInsensitive) == 0)
        return FieldRight::CostPrice;
    return FieldRight::None;
}

void ReportVariables::setExpression(const QString &name, const QString &expression)
{
    m_expressions.insert(name, expression);
}

void ReportVariables::setText(const QString &name, const QString &text)
{
    // The text is stored as a quoted literal so the expression engine reads it as a string, never
    // as code; setExpression stores its text unchanged.
    m_expressions.insert(name, quoteString(text));
}

QString quoteString(const QString &text)
{
    QString q = text;
    // Each single quote is doubled inside the literal, so it's becomes 'it''s'.
    q.replace(u'\'', u"''"_qs);
    return u'\'' + q + u'\'';
}

MemoryDataSet::MemoryDataSet(const QStringList &fields)
{
    for (const QString &f : fields)
        addField(f);
}

int MemoryDataSet::fieldIndex(const QString &name) const
{
    // Templates spell names as the data set does, so an exact hit is the rule; the scan keeps other spellings
    // working without lower-casing every name looked up.
    if (const auto it = m_index.constFind(name); it != m_index.constEnd())
        return *it;
    // addField never adds a second spelling of a known name, so this scan finds at most one match.
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

SqlValue MemoryDataSet::value(int row, int field) const
{
    // A negative or too-large row, or a negative field, yields an empty value; a field past this
    // row's stored length does too.
    if (row < 0 || row >= rowCount() || field < 0)
        return {};
    const auto &r = m_rows[size_t(row)];
    return size_t(field) < r.size() ? r[size_t(field)] : SqlValue {};
}

FieldRight MemoryDataSet::fieldRight(int field) const
{
    // A right set through setFieldRight overrides the base rule, even with None, so a CPrice
    // column can be shown without the cost right.
    if (auto it = m_rights.find(field); it != m_rights.end())
        return it.value();
    return ReportDataSet::fieldRight(field);
}

int MemoryDataSet::addField(const QString &name)
{
    // addField is idempotent under a case-insensitive match: adding "cprice" after "CPrice"
    // returns the existing column, and m_index keeps only the first spelling.
    if (const int i = fieldIndex(name); i >= 0)
        return i;
    m_fields << name;
    m_index.insert(name, int(m_fields.size()) - 1);
    return int(m_fields.size()) - 1;
}

void MemoryDataSet::addRow(std::vector<SqlValue> row)
{
    // The row is padded with empty values, or cut, to the current field count; later fields are
    // grown row by row in setValue.
    row.resize(size_t(m_fields.size()));
    m_rows.push_back(std::move(row));
}

void MemoryDataSet::setValue(int row, const QString &field, const SqlValue &value)
{
    const int f = addField(field);
    // at() throws for a row not yet added, so callers add the row first, as loadJsonData does with
    // addRow then rowCount() - 1.
    auto &r = m_rows.at(size_t(row));
    if (r.size() <= size_t(f))
        r.resize(size_t(f) + 1);
    r[size_t(f)] = value;
}

void MemoryDataSet::setFieldRight(const QString &field, FieldRight right)
{
    // addField creates the column if needed, so a right can be set before any value exists.
    m_rights.insert(addField(field), right);
}

MemoryDataSet &MemoryReportData::add(const QString &name, const QStringList &fields)
{
    m_names << name;
    // Each set is held by unique_ptr, so the returned reference stays valid while later add calls
    // grow m_sets; duplicate names are kept, and dataSet finds the first.
    m_sets.push_back(std::make_unique<MemoryDataSet>(fields));
    return *m_sets.back();
}

const ReportDataSet *MemoryReportData::dataSet(const QString &name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return m_sets[size_t(i)].get();
    return nullptr;
}

bool MemoryReportData::hasModuleRight(const QString &module) const
{
    // Both setRight and this lookup lower-case the module, so "CPrice" and "cprice" are one right;
    // an unset module counts as granted.
    return m_rights.value(module.toLower(), true);
}

void MemoryReportData::setRight(const QString &module, bool granted)
{
    m_rights.insert(module.toLower(), granted);
}

namespace {

SqlValue jsonToSql(const QJsonValue &v)
{
    // Numbers pass through 15 significant digits of text, so a double such as 0.1 becomes the
    // decimal 0.1, not its binary expansion; a failed parse falls back to Decimal(). Null, arrays
    // and objects become an empty value.
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return Decimal::parse(QString::number(v.toDouble(), 'g', 15)).value_or(Decimal());
    case QJsonValue::String:
        return v.toString();
    default:
        return {};
    }
}

} // namespace

bool loadJsonData(const QJsonObject &root, MemoryReportData &data, ReportVariables &variables, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The field lists are gathered before any set is read, so they apply to every data set
    // whatever the key order of the root object.
    QSet<QString> cost, price;
    for (const auto &v : root.value(u"costFields"_qs).toArray())
        cost.insert(v.toString().toLower());
    for (const auto &v : root.value(u"priceFields"_qs).toArray())
        price.insert(v.toString().toLower());
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString key = it.key();
        if (key == u"variables") {
            if (!it->isObject())
                return fail(u"\"variables\" must be an object"_qs);
            const QJsonObject vars = it->toObject();
            for (auto v = vars.begin(); v != vars.end(); ++v)
                variables.setText(v.key(), v->isString() ? v->toString() : v->toVariant().toString());
        } else if (key == u"rights") {
            // A "rights" value that is not an object reads as empty and changes nothing; toBool is
            // false for any non-boolean, so "CPrice": 0 denies the right.
            const QJsonObject rights = it->toObject();
            for (auto r = rights.begin(); r != rights.end(); ++r)
                data.setRight(r.key(), r->toBool());
        } else if (key == u"costFields" || key == u"priceFields") {
            continue;
        } else if (it->isArray()) {
            // "detail" is the lines a bill's template reads as Data1; "master" is Master by name already.
            MemoryDataSet &set = data.add(key.compare(u"detail"_qs, Qt::CaseInsensitive) == 0 ? Data1 : key);
            for (const auto &rowValue : it->toArray()) {
                if (!rowValue.isObject())
                    return fail(u"data set \"%1\": every row must be an object"_qs.arg(key));
                const QJsonObject row = rowValue.toObject();
                // Each row starts empty and gains only the fields it names; cells a row omits read
                // as empty.
                set.addRow({});
                for (auto f = row.begin(); f != row.end(); ++f)
                    set.setValue(set.rowCount() - 1, f.key(), jsonToSql(f.value()));
            }
            // Rights are applied after all rows, so fields first seen in later rows are covered; a
            // name in both lists gets CostPrice.
            for (const QString &f : set.fieldNames()) {
                if (cost.contains(f.toLower()))
                    set.setFieldRight(f, FieldRight::CostPrice);
                else if (price.contains(f.toLower()))
                    set.setFieldRight(f, FieldRight::Price);
            }
        } else {
            // Any other non-array top-level value fails; sets already added stay in data.
            return fail(u"unknown entry \"%1\""_qs.arg(key));
        }
    }
    return true;
}

} // namespace tamsa::reports
