// The look-up statements: an exact match on one column of a master's rows, the chooser's candidates
// filtered by code or name, and the re-read of a chosen code. Each master's rows, fixed condition and
// captions are declared once here; values and filters are bound parameters.
#pragma once

#include "connection.h"

#include <QString>
#include <QStringList>

namespace tamsa {

enum class LookupKind {
    Client,
    Supplier,
    Store,
    Department,
    ExeMan,
    Employ,
    PayType,
    Bank,
    SIOType,
    Goods,
    Color,
    Size,
    VIPCard // valid stored-value cards, by card number and holder
};

struct LookupSpec
{
    QString table;
    QString condition; // fixed SQL of this master ("IsUsed=1"); may use $1.. from `params`
    Params params {};
    QString caption; // the chooser's caption
    QString codeCaption, nameCaption;
    QString codeField = QStringLiteral("Code");
    QString nameField = QStringLiteral("Name");
    QString idField {}; // the chooser returns this column as well (colours, sizes)
    QString extraColumns {}; // more columns of the chooser, SQL built by code ("... as SQty")
    Params extraParams {}; // bound after `params` for `extraColumns` alone (the store whose stock goods show)
    QString extraCaption {};
    QString barcodeField {}; // the first filter also matches this column (goods)
    QString masterKey {}; // the dictionary key of the master's list, for "新增(&A)"; "" hides the button
};

LookupSpec lookupSpec(LookupKind kind);
// The colours (sizes) of one colour (size) group, for the colour or size chooser of a goods.
LookupSpec colorsOfGroup(qint64 colorGroupId);
LookupSpec sizesOfGroup(qint64 sizeGroupId);
// The goods whose chooser shows the stock in store `storeId` (every store when it is not above 0); the store never
// narrows the list.
LookupSpec goodsWithStockIn(qint64 storeId);

// Every column of the rows whose `column` equals `value` exactly (within the master's condition).
Result FindExact(Connection &connection, const LookupSpec &spec, const QString &column, const QString &value);

enum class FilterBy { Code, Name, CodeOrName };
// The chooser's rows (code, name, the id and extra columns), sorted by code; an empty filter lists all.
Result FindCandidates(Connection &connection, const LookupSpec &spec, FilterBy by, const QString &filter);
// Every column of the row with the chosen code (without the master's condition: a chosen row is read back
// as it is).
Result ReReadByCode(Connection &connection, const LookupSpec &spec, const QString &code);

// The multi-select goods chooser: goods in use with their prices and the stock of one store (every store when
// `storeId` is empty; the store never narrows the list), sorted by code. The first filter matches code, name
// or bar code anywhere; the code filter is a prefix; an empty text lists all.
enum class GoodsFilter { First, Code, Name, BarCode };
Result FindGoodsChoices(Connection &connection, GoodsFilter by, const QString &text, const QString &storeId);

} // namespace tamsa
