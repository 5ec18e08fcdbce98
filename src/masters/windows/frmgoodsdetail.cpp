/*
 * Backs the goods dialog: the constructor adds a read-only stock grid on its own page, plus print
 * and copy buttons that trigger the common print and copy actions. When a record is loaded,
 * recordLoaded refreshes the brand choices, asks GoodsIsUsed whether the locked fields may still
 * change, applies the option rules and fills the stock grid. On save, checkRecord demands an
 * option and the groups it needs, then writeRecord inserts or updates in one transaction, and
 * afterSaved offers a copy. m_locked is shared by recordLoaded and applyOption, so recordLoaded
 * sets it before applyOption runs.
 */
#include "frmgoodsdetail.h"

#include "datagrid.h"
#include "errorguard.h"
#include "frmbarcodelist.h"
#include "goodscore.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace tamsa;

namespace {

// recordLoaded disables these fields when EditMode is 2 or when the GoodsIsUsed query for a saved
// goods answers anything but 1; applyOption then leaves them as they are.
const QStringList LockedOnceUsed {u"UnitRate"_qs, u"CSOptions"_qs, u"CGroupId"_qs, u"SGroupId"_qs, u"IsStock"_qs};
// What a copy carries over (the code and the bar code never).
const QStringList Copied {u"Name"_qs, u"FullName"_qs, u"Model"_qs, u"TypeCode"_qs, u"Brand"_qs, u"BarFormat"_qs,
    u"Unit1"_qs, u"Unit2"_qs, u"PArea"_qs, u"UnitRate"_qs, u"CSOptions"_qs, u"CGroupId"_qs, u"SGroupId"_qs,
    u"CPrice"_qs, u"SPrice1"_qs, u"SPrice2"_qs, u"SPrice3"_qs, u"SPrice4"_qs, u"TopQty"_qs, u"DownQty"_qs};

// Only a Decimal variant yields a value. An integer, text or null in a number column becomes
// nullopt, so goodsOf leaves that member unset rather than converting it.
std::optional<Decimal> decimalOf(const SqlValue &v)
{
    if (const auto *d = std::get_if<Decimal>(&v))
        return *d;
    return std::nullopt;
}

// The record InsertGoods numbers and checks, from the dialog's values.
GoodsRecord goodsOf(const FieldValues &values)
{
    GoodsRecord g;
    // Column names are lowered before matching, so "SPrice1" and "sprice1" fill the same member. A
    // text column only takes a QString value; any other variant leaves the member as GoodsRecord
    // starts it.
    const QHash<QString, QString *> texts {{u"code"_qs, &g.code}, {u"name"_qs, &g.name}, {u"fullname"_qs, &g.fullName},
        {u"barcode"_qs, &g.barCode}, {u"memcode"_qs, &g.memCode}, {u"model"_qs, &g.model}, {u"brand"_qs, &g.brand},
        {u"typecode"_qs, &g.typeCode}, {u"unit1"_qs, &g.unit1}, {u"unit2"_qs, &g.unit2}, {u"parea"_qs, &g.pArea},
        {u"memo"_qs, &g.memo}};
    const QHash<QString, std::optional<Decimal> *> numbers {{u"unitrate"_qs, &g.unitRate}, {u"cprice"_qs, &g.cPrice},
        {u"sprice1"_qs, &g.sPrice1}, {u"sprice2"_qs, &g.sPrice2}, {u"sprice3"_qs, &g.sPrice3},
        {u"sprice4"_qs, &g.sPrice4}, {u"goodsdiscount"_qs, &g.goodsDiscount}, {u"topqty"_qs, &g.topQty},
        {u"downqty"_qs, &g.downQty}, {u"spaceqty"_qs, &g.spaceQty}};
    // Each value is tried against the text table, then the number table, then integer flags, then
    // ids held as text. A column in none of them is ignored here and is written by
    // SaveMasterRecord in writeRecord.
    for (const auto &[column, value] : values) {
        const QString c = column.toLower();
        if (QString *t = texts.value(c)) {
            if (const auto *s = std::get_if<QString>(&value))
                *t = *s;
        } else if (std::optional<Decimal> *n = numbers.value(c)) {
            *n = decimalOf(value);
        } else if (const auto *i = std::get_if<qint64>(&value)) {
            // isused and isstock count only when they arrive as qint64. The same columns held as
            // text fall into the next branch, match none of its names and are dropped.
            if (c == u"isused")
                g.isUsed = int(*i);
            else if (c == u"isstock")
                g.isStock = int(*i);
        } else if (const auto *s = std::get_if<QString>(&value)) {
            // The option, group and bar-format columns are read only from text, and toInt or
            // toLongLong turn unreadable text into 0. A qint64 in these columns, such as the -1
            // writeRecord puts in place of a missing group, lands in the integer branch above and
            // is ignored there; SaveMasterRecord writes it afterwards.
            if (c == u"csoptions")
                g.csOptions = s->toInt();
            else if (c == u"cgroupid")
                g.cGroupId = s->toLongLong();
            else if (c == u"sgroupid")
                g.sGroupId = s->toLongLong();
            else if (c == u"barformat")
                g.barFormat = s->toInt();
        }
    }
    return g;
}

} // namespace

TfrmGoodsDetail::TfrmGoodsDetail(AppContext &context, const MasterDeclaration &declaration, QWidget *owner)
    : TfrmAddEditBase(context, declaration, owner)
    , grdStock(new DataGrid(this))
    , btnPrint(new QPushButton(msg::GoodsPrintBarCodes, this))
    , spCopy(new QPushButton(msg::DetailCopy, this))
{
    grdStock->setObjectName(u"grdStock"_qs);
    btnPrint->setObjectName(u"btnPrint"_qs);
    spCopy->setObjectName(u"spCopy"_qs);
    // Every stock column is read-only and 120 wide. StoreId is hidden but is still read by
    // fillStock's query.
    const auto column = [](const QString &field, const QString &title, bool visible = true) {
        ColumnSpec c;
        c.field = field;
        c.title = title;
        c.width = 120;
        c.readOnly = true;
        c.visible = visible;
        return c;
    };
    grdStock->setColumns({column(u"StoreId"_qs, {}, false), column(u"Code"_qs, u"仓库编码"_qs),
        column(u"Name"_qs, u"仓库名称"_qs), column(u"Quantity"_qs, u"库存数量"_qs)});
    grdStock->setEditable(false);
    auto *page = new QWidget(pages);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(grdStock);
    pages->addTab(page, msg::TabStock);
    pages->setVisible(true);
    // Indexes 1 and 2 put print and copy right after the first button of the inherited button row.
    buttonRow->insertWidget(1, btnPrint);
    buttonRow->insertWidget(2, spCopy);
    // The buttons trigger the actions rather than calling the methods, so triggering the action
    // and clicking the button run the same lambda.
    QAction *print = handle(CommonAction::acPrint, [this] { printBarCodes(); });
    connect(btnPrint, &QPushButton::clicked, print, &QAction::trigger);
    QAction *copy = handle(CommonAction::acCopy, [this] { copyRecord(); });
    connect(spCopy, &QPushButton::clicked, copy, &QAction::trigger);

    auto *option = static_cast<QComboBox *>(editor(u"CSOptions"_qs));
    connect(option, &QComboBox::currentIndexChanged, this, [this] { applyOption(); });
    // c is captured by value so each lambda keeps its own column after the loop ends. Leaving Code
    // or BarCode runs warnIfTaken inside guarded.
    for (const QString &c : {u"Code"_qs, u"BarCode"_qs})
        connect(static_cast<QLineEdit *>(editor(c)), &QLineEdit::editingFinished, this,
            [this, c] { guarded([this, c] { warnIfTaken(c); }); });
}

void TfrmGoodsDetail::recordLoaded(const Result &row)
{
    // The brand list is rebuilt from the distinct non-empty brands already stored. The text shown
    // before clearing is put back, so a brand typed but not yet in B_Goods survives the refresh.
    auto *brands = static_cast<QComboBox *>(editor(u"Brand"_qs));
    const QString brand = brands->currentText();
    brands->clear();
    const Result used = connection().exec(
        u"select Brand from B_Goods where Brand is not null and Brand <> '' group by Brand order by Brand"_qs);
    for (int i = 0; i < used.rowCount(); ++i)
        brands->addItem(used.text(i, 0));
    brands->setCurrentText(brand);

    // Without a row, as for a new record, the id is 0. That leaves m_locked false and disables
    // print and copy.
    const qint64 goodsId = row.rowCount() > 0 ? row.text(0, u"GoodsId"_qs).toLongLong() : 0;
    // Any answer from GoodsIsUsed other than 1 locks the fields. Example: a saved goods whose
    // query returns 0 gets its unit rate, option, groups and stock flag disabled.
    m_locked = goodsId > 0 && connection().exec(u"select GoodsIsUsed($1)"_qs, {goodsId}).text(0, 0).toInt() != 1;
    for (const QString &c : LockedOnceUsed)
        editor(c)->setEnabled(EditMode != 2 && !m_locked);
    // applyOption runs after m_locked is known, so a locked record keeps its stored groups instead
    // of having them cleared.
    applyOption();
    fillStock(goodsId);
    btnPrint->setEnabled(goodsId > 0);
    spCopy->setEnabled(goodsId > 0 && EditMode != 2);
}

void TfrmGoodsDetail::applyOption()
{
    // Nothing changes when EditMode is 2 or the record is locked, so those editors keep the state
    // recordLoaded gave them.
    if (EditMode == 2 || m_locked)
        return;
    const QString option = textOf(u"CSOptions"_qs);
    // Option "1" or "3" enables the colour group box, and "2" or "3" the size group box. An empty
    // option enables both and clears nothing. Example: choosing "2" disables CGroupId and empties
    // it.
    const bool colors = option == u"1" || option == u"3";
    const bool sizes = option == u"2" || option == u"3";
    editor(u"CGroupId"_qs)->setEnabled(colors || option.isEmpty());
    editor(u"SGroupId"_qs)->setEnabled(sizes || option.isEmpty());
    if (option.isEmpty())
        return;
    if (!colors)
        setTextOf(u"CGroupId"_qs, QString());
    if (!sizes)
        setTextOf(u"SGroupId"_qs, QString());
}

void TfrmGoodsDetail::warnIfTaken(const QString &column)
{
    // Empty input and EditMode 2 are skipped. The record's own id, or 0 for a new one, is
    // excluded, so an unchanged code of this goods does not warn.
    const QString value = textOf(column).trimmed();
    if (value.isEmpty() || EditMode == 2)
        return;
    const bool taken = connection()
                           .exec(u"select 1 from B_Goods where %1 = $1 and GoodsId <> $2"_qs.arg(column),
                               {value, KeyValue.isEmpty() ? qint64(0) : KeyValue.toLongLong()})
                           .rowCount()
        > 0;
    // This is only a warning: the field keeps its value, and a clash at save time comes back from
    // writeRecord as a Duplicate result.
    if (taken)
        ShowMsg(column == u"Code" ? msg::GoodsSameCode : msg::GoodsSameBarCode, QString(), MsgWarning);
}

bool TfrmGoodsDetail::checkRecord()
{
    const QString option = textOf(u"CSOptions"_qs);
    // refuse shows the notice and moves focus to the editor at fault. The false it returns becomes
    // checkRecord's answer.
    const auto refuse = [this](const QString &message, const QString &column) {
        ShowMsg(message, MsgNotice);
        editor(column)->setFocus();
        return false;
    };
    // The checks run in the order option, colour group, size group, so only the first gap is
    // reported. Option "3" needs both groups.
    if (option.isEmpty())
        return refuse(msg::GoodsOptionEmpty, u"CSOptions"_qs);
    if ((option == u"1" || option == u"3") && textOf(u"CGroupId"_qs).isEmpty())
        return refuse(msg::GoodsColorGroupEmpty, u"CGroupId"_qs);
    if ((option == u"2" || option == u"3") && textOf(u"SGroupId"_qs).isEmpty())
        return refuse(msg::GoodsSizeGroupEmpty, u"SGroupId"_qs);
    return true;
}

SaveResult TfrmGoodsDetail::writeRecord(std::optional<qint64> key, const FieldValues &values)
{
    // A copy is taken because values is const, and null groups must be replaced before either the
    // insert or the update.
    FieldValues row = values;
    for (auto &[column, value] : row)
        if ((column == u"CGroupId" || column == u"SGroupId") && std::holds_alternative<std::monostate>(value))
            value = qint64(-1); // the group of no colour (size)
    // Insert, update, bar-code rebuild and edit row share one Transaction. An early return skips
    // the commit, and a MasterError from any step becomes a Duplicate result with key 0.
    try {
        Transaction transaction(connection());
        qint64 id = key.value_or(0);
        // New goods go through InsertGoods with recordEdits set, which leaves the new id in
        // goods.front().goodsId. SaveMasterRecord then updates that same row with every column in
        // row.
        if (!key) {
            std::vector<GoodsRecord> goods {goodsOf(row)};
            InsertGoods(connection(), goods, {.recordEdits = true});
            id = goods.front().goodsId;
        }
        // The columns InsertGoods leaves alone (promotion, member prices) and every edit.
        const SaveResult saved = SaveMasterRecord(connection(), {u"B_Goods"_qs, u"GoodsId"_qs}, id, row);
        if (saved.status != SaveStatus::Saved)
            return saved;
        // Only an edit of existing goods rebuilds its colour/size bar codes and adds a B_GoodsEdit
        // row here.
        if (key) {
            BuildCSBarCodes(connection(), {id});
            connection().exec(u"insert into B_GoodsEdit (GoodsId) values ($1)"_qs, {id});
        }
        transaction.commit();
        return {SaveStatus::Saved, id};
    } catch (const MasterError &) {
        return {SaveStatus::Duplicate, 0};
    }
}

void TfrmGoodsDetail::afterSaved(qint64 key, bool)
{
    // The saved record is shown first, so copyRecord, which returns when KeyValue is empty, has a
    // record to copy. If the copy is declined, a blank new record opens only for operators granted
    // acNew.
    showRecord(key);
    if (AskYesNo(this, msg::GoodsSavedCopy, msg::TitleNotice, MsgNotice))
        copyRecord();
    else if (actionGranted(CommonAction::acNew))
        newRecord();
}

void TfrmGoodsDetail::copyRecord()
{
    // newRecord clears the fields, so the Copied values are read into kept first and written back
    // afterwards. Code and BarCode are not in Copied and stay empty.
    if (KeyValue.isEmpty() || EditMode == 2)
        return;
    QHash<QString, QString> kept;
    for (const QString &c : Copied)
        kept.insert(c, textOf(c));
    newRecord();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        setTextOf(it.key(), it.value());
    // applyOption runs again so the group boxes follow the copied CSOptions value.
    applyOption();
}

void TfrmGoodsDetail::printBarCodes()
{
    if (KeyValue.isEmpty())
        return;
    // The bar-code list is a local modal dialog for the current goods id, and it is gone when exec
    // returns.
    TfrmBarCodeList list(context(), KeyValue.toLongLong(), this);
    list.exec();
}

void TfrmGoodsDetail::fillStock(qint64 goodsId)
{
    // Every store is listed with the summed D_Stock quantity for this goods. A store with no stock
    // rows gets a null quantity, and goodsId 0 lists every store that way.
    grdStock->setRows(RowSet::fromResult(connection().exec(
        u"select s.StoreId, s.Code, s.Name, (select sum(Quantity) from D_Stock d where d.GoodsId = $1 "
        "and d.StoreId = s.StoreId) as Quantity from B_Store s order by s.Code"_qs,
        {goodsId})));
}
