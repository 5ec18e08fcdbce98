// Saving goods without widgets: the one place that numbers new goods, refuses duplicates, sets the
// defaults and writes the colour/size bar codes. The goods dialog saves one goods through it and the
// spreadsheet import ten thousand; both get the same rows.
//
// Contract: every function runs in the caller's transaction (the caller begins and commits, and rolls back
// on any exception). Texts: a null QString is stored as NULL, an empty one as ''. Failures raise
// MasterError (an operator message, and which record and column it is about) or DbError.
#pragma once

#include "connection.h"
#include "decimal.h"
#include "masterrecord.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tamsa {

// A refusal the operator can act on: the message, the record's index in the batch (-1 when it is not about
// one record) and the column (a caption, "" when none).
class MasterError : public std::runtime_error
{
public:
    MasterError(QString message, qsizetype index = -1, QString column = {});
    QString message() const { return m_message; }
    qsizetype index() const { return m_index; }
    QString column() const { return m_column; }

private:
    QString m_message;
    qsizetype m_index;
    QString m_column;
};

// Colour/size option of a goods.
enum CSOption : int { CSNone = 0, CSColors = 1, CSSizes = 2, CSColorsAndSizes = 3 };

struct GoodsRecord
{
    qint64 goodsId = 0; // set by InsertGoods
    QString code, name, fullName, barCode, memCode, model, brand, material, typeCode, unit1, unit2, pArea, memo;
    std::optional<Decimal> unitRate, cPrice, sPrice1, sPrice2, sPrice3, sPrice4, goodsDiscount, topQty, downQty,
        spaceQty;
    int csOptions = CSNone;
    qint64 cGroupId = -1, sGroupId = -1;
    int barFormat = 1; // 1 base+colour+size, 2 base+size+colour
    int isUsed = 1, isStock = 1; // a new goods is in use and kept in stock
};

// The dialog's checks before a save, in its order: name, colour group (options 1, 3), size group (2, 3).
// Returns the message, or "" when the goods may be saved.
QString CheckGoods(const GoodsRecord &goods);

struct InsertGoodsOptions
{
    bool recordEdits = false; // a row in B_GoodsEdit per goods, as the dialog's saves leave
    // Called with the number of goods written so far; false cancels (MasterError with ImportCancelled).
    std::function<bool(qsizetype done, qsizetype total)> progress {};
};

// Inserts the goods in one set-based pass: blank codes get NextCode (width 5), keys are max + 1 in batch order
// (a key collision with another workstation is retried once with fresh keys), the bar codes of every colour and
// size follow. Refuses, naming the record: a failed CheckGoods, a code or bar code repeated in the batch, or
// one already stored ("保存数据失败！ 已存在相同的代码、条码或名称。", column 货品代码 or 条形码).
// Fills goodsId of each record.
void InsertGoods(Connection &connection, std::vector<GoodsRecord> &goods, const InsertGoodsOptions &options = {});

// The bar code of one colour/size combination: base + colour + size for option 3 and format 1, base + size +
// colour for option 3 and any other format, base + size for 2, base + colour for 1, the base for 0.
QString ComposeBarCode(
    const QString &base, int csOptions, int barFormat, const QString &colorCode, const QString &sizeCode);

// The code proposed after `code` for the next goods typed into the list: the number + 1, zero-padded to the
// same width, when `code` is all digits ("00012" gives "00013", "99" gives "100"); otherwise `code` itself.
QString NextGridCode(const QString &code);

// Rebuilds B_CSBarCode for the goods: every goods with a base bar code gets one row per colour of its colour
// group and size of its size group (groups count only when its option uses them); goods without a base bar
// code keep their rows. Set-based: one delete and one insert whatever the number of goods.
void BuildCSBarCodes(Connection &connection, const QList<qint64> &goodsIds);

// After the members of a colour (size) group changed: rebuilds the bar codes of every goods using it.
enum class GroupKind { Color, Size };
void RebuildGroupBarCodes(Connection &connection, GroupKind kind, qint64 groupId);

// Bar codes of these goods that another goods also has (composed bar codes may collide; the dialog warns).
QStringList CollidingBarCodes(Connection &connection, const QList<qint64> &goodsIds);

// The goods whose own or colour/size bar code is `barCode`, ignoring case (the server's BarCodeHits): (GoodsId,
// ColorId, SizeId), base bar codes as (-1, -1) when the goods has no row of its own for it.
struct BarCodeHit
{
    qint64 goodsId = 0, colorId = -1, sizeId = -1;
};
QList<BarCodeHit> FindBarCode(Connection &connection, const QString &barCode);

// Runs `insertSql`, which numbers its rows from the bound $1 (the current maximum of `keyColumn`, 0 when not
// positive) upwards, and returns that base. A key collision with a workstation that numbered the same keys is
// retried once with a fresh maximum; a second failure raises MasterError(`failure`). Other errors pass through.
qint64 InsertNumbered(Connection &connection, const QString &table, const QString &keyColumn, const QString &insertSql,
    const QString &failure);

// An integer array parameter ("{1,2,3}").
QString intArray(const QList<qint64> &values);

} // namespace tamsa
