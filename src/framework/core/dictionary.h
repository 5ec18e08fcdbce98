// The data dictionary: each window's SQL template and grid columns, kept in S_VTable.
//
// S_VTable.Fields holds the column list as versioned JSON:
//   {"version": 1, "hasEFieldName": false,
//    "columns": [{"FieldName": "Code", "CFieldName": "编码", "EFieldName": "", "FWidth": 80,
//                 "IsReadOnly": 1, "IsVisible": 1, "IsFix": 0, "IsKey": 0}, ...]}
// in display order (ItemNo is the position from 1; ViewID is the entry's key).
#pragma once

#include "connection.h"

#include <QList>
#include <QString>
#include <optional>

namespace tamsa {

class RowSet;

struct DictColumn
{
    QString fieldName;
    QString cFieldName; // the title, or only the hint when the list has EFieldName
    QString eFieldName;
    int width = 0; // 0 or less keeps the grid's default
    bool readOnly = false;
    bool visible = true;
    bool fixed = false; // left out of the column settings
    bool key = false;

    QString title(bool hasEFieldName) const { return hasEFieldName ? eFieldName : cFieldName; }
};

struct DictEntry
{
    QString id, name, type, sql;
    bool hasEFieldName = false;
    QList<DictColumn> columns;
};

// The JSON form of a column list; std::nullopt for text that is not one.
std::optional<DictEntry> parseFields(const QString &json);
QString serializeFields(const DictEntry &entry);

// Reads entry `key`. Shows "没有找到该模块的数据字典！ " (missing entry) or "存取数据库时失败！ "
// (database or format error) and returns std::nullopt.
std::optional<DictEntry> LoadDictionary(Connection &connection, const QString &key);
// FieldName of the first key column; shows "数据字典中没有设置主键！ " and returns "" when none.
QString GetKeyField(Connection &connection, const QString &key);
// The entry's SQL template, trimmed; "" (after the message) when missing.
QString GetViewSql(Connection &connection, const QString &key);
void SetViewSql(Connection &connection, const QString &key, const QString &sql);
// Stores the column list of entry `key` (the entry must exist); false on failure.
bool SaveDictionaryColumns(Connection &connection, const QString &key, const DictEntry &entry);

// The table after the first whole word "from", lower-cased: "select a.* from B_Client a where %s" -> "b_client".
QString GetTableName(const QString &sql);
// The template with its single "%s" replaced by `condition`, "%%" read as "%".
QString FillCondition(const QString &sqlTemplate, const QString &condition);

// "insert into T(a,b) values($1,$2)" for the columns table T and the row set share (in the table's order),
// with the row set's field names in parameter order; empty when they share none.
struct InsertStatement
{
    QString sql;
    QStringList fields;
    bool isEmpty() const { return sql.isEmpty(); }
};
InsertStatement BuildInsertSql(Connection &connection, const QString &table, const RowSet &rows);
// Runs the statement once per row of the row set (rows marked deleted are skipped).
void ExecForEachRow(Connection &connection, const InsertStatement &statement, const RowSet &rows);
// max(column) + 1 of table, or 1 when the maximum is not above 0 or null.
qint64 NextItemNo(Connection &connection, const QString &column, const QString &table);
// ModuleName of S_Module for the code; "" when none.
QString GetModuleName(Connection &connection, const QString &moduleCode);

} // namespace tamsa
