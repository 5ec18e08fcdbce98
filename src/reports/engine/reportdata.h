// What a window hands to printing: named data sets of rows and the template variables.
// The form framework implements these over its row sets; tests and tamsa-cli use the
// in-memory versions below.
#pragma once

#include "sqlvalue.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tamsa::reports {

// The names templates bind to: a window's first and second data set, the labels' third,
// the bill master and the account's particulars.
inline const QString Data1 = u"Data1"_qs;
inline const QString Data2 = u"Data2"_qs;
inline const QString Data3 = u"Data3"_qs;
inline const QString MasterSet = u"Master"_qs;
inline const QString AccountInfoSet = u"AccountInfo"_qs;

// Which right a field needs to be shown (masked as "******" otherwise).
enum class FieldRight { None, CostPrice, Price };

class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;
    // Case-insensitive; -1 when absent.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual SqlValue value(int row, int field) const = 0;
    // The right a field needs; the window names its cost and price fields (the default only
    // knows the cost-price columns every window shares).
    virtual FieldRight fieldRight(int field) const;
};

class ReportData
{
public:
    virtual ~ReportData() = default;
    // Case-insensitive; nullptr when the window has no such set.
    virtual const ReportDataSet *dataSet(const QString &name) const = 0;
    virtual QStringList dataSetNames() const = 0;
    // "CPrice" and "Price" decide whether cost and price fields print or show "******".
    virtual bool hasModuleRight(const QString &module) const = 0;
};

// Template variables set by the window before printing: name -> expression text.
// The window's values win over the template's own.
class ReportVariables
{
public:
    void setExpression(const QString &name, const QString &expression);
    // A plain text value, quoted as a string expression.
    void setText(const QString &name, const QString &text);
    const QMap<QString, QString> &expressions() const { return m_expressions; }

private:
    QMap<QString, QString> m_expressions;
};

QString quoteString(const QString &text);

// Rows in memory with case-insensitive field names.
class MemoryDataSet : public ReportDataSet
{
public:
    explicit MemoryDataSet(const QStringList &fields = {});
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    int fieldIndex(const QString &name) const override;
    SqlValue value(int row, int field) const override;
    FieldRight fieldRight(int field) const override;

    int addField(const QString &name);
    void addRow(std::vector<SqlValue> row);
    void setValue(int row, const QString &field, const SqlValue &value);
    void setFieldRight(const QString &field, FieldRight right);

private:
    QStringList m_fields;
    QHash<QString, int> m_index; // name as added -> column
    QMap<int, FieldRight> m_rights;
    std::vector<std::vector<SqlValue>> m_rows;
};

class MemoryReportData : public ReportData
{
public:
    MemoryDataSet &add(const QString &name, const QStringList &fields = {});
    const ReportDataSet *dataSet(const QString &name) const override;
    QStringList dataSetNames() const override { return m_names; }
    bool hasModuleRight(const QString &module) const override;
    void setRight(const QString &module, bool granted);

private:
    QStringList m_names;
    std::vector<std::unique_ptr<MemoryDataSet>> m_sets;
    QMap<QString, bool> m_rights; // lower-case module -> granted; absent means granted
};

// Reads {"Data1": [{...}, ...], "Master": [{...}], ("detail" is read as "Data1", "master" as "Master") "variables":
// {"查询条件": "..."}, "rights": {"CPrice": false}, "costFields": ["CPrice"], "priceFields": ["Price"]}. Numbers become
// exact decimals, "yyyy-MM-dd" texts stay text. Returns false with a reason.
bool loadJsonData(const QJsonObject &root, MemoryReportData &data, ReportVariables &variables, QString *error);

} // namespace tamsa::reports
