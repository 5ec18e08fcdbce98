/*
 * Edits the stock alarm limits of one store: rows of B_StoreAlarm keyed by goods, colour and size,
 * each with an upper and a lower limit. A store is chosen first, and setStore/reload fill the
 * grid, optionally narrowed to goods whose name matches the filter. startEdit makes the grid
 * editable with a trailing blank row. Goods arrive through GoodsPicked, colour and size through a
 * double-click chooser, and cellEdited checks the limits. save replaces, in one transaction, the
 * stored rows that the current filter selects with the grid's rows. m_inEdit is raised around each
 * programmatic change so that cellEdited reacts only to the operator, and touch refreshes the view
 * after the row set is changed in place.
 */
#include "frmstorealarm.h"

#include "datagrid.h"
#include "errorguard.h"
#include "frmselect.h"
#include "gridprinting.h"
#include "masterrecord.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "sqltext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace tamsa;

namespace {
// The field of each grid column, in column order. The model's column index is used directly as an
// index into this array to find which field was edited or double-clicked.
const QString Fields[] = {
    u"GoodsCode"_qs, u"GoodsName"_qs, u"Unit1"_qs, u"ColorName"_qs, u"SizeName"_qs, u"UpperLimit"_qs, u"LowerLimit"_qs};
// The left joins keep an alarm row even when its goods, colour or size record is missing; the
// missing names are then null. When $2 is non-empty it is a LIKE pattern on the goods name.
const QString SelectSql = u"select a.StoreId, a.GoodsId, a.ColorId, a.SizeId, b.Code as GoodsCode, "
                          "b.Name as GoodsName, b.Unit1, c.Name as ColorName, d.Name as SizeName, a.UpperLimit, "
                          "a.LowerLimit from B_StoreAlarm a left join B_Goods b on a.GoodsId = b.GoodsId "
                          "left join B_Color c on a.ColorId = c.ColorId left join B_Size d on a.SizeId = d.SizeId "
                          "where a.StoreId = $1 and ($2 = '' or b.Name like $2) order by b.Code, c.Code, d.Code"_qs;

Decimal decimalAt(const RowSet &rows, int row, const QString &field)
{
    // Empty or unparsable text gives the default Decimal(), the same value the limit checks
    // compare against.
    return Decimal::parse(rows.text(row, field)).value_or(Decimal());
}
} // namespace

TfrmStoreAlarm::TfrmStoreAlarm(AppContext &context, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , edtStore(new QLineEdit(this))
    , edtGoodsName(new QLineEdit(this))
    , grdStoreAlarm(new DataGrid(this))
    , tbEdit(new QPushButton(msg::AlarmEdit, this))
    , tbDel(new QPushButton(msg::AlarmDelete, this))
    , tbSave(new QPushButton(msg::AlarmSave, this))
    , tbPrint(new QPushButton(msg::AlarmPrint, this))
    , tbClose(new QPushButton(msg::AlarmClose, this))
    , m_typed(new QLineEdit(this))
    , m_printing(std::make_unique<reports::GridPrinting>(*this, *grdStoreAlarm))
{
    // m_typed is never shown; it only carries a typed goods code to QuickFindGoods.
    m_typed->hide();
    ModuleCode = VTableID = u"frmStoreAlarm"_qs;
    setWindowTitle(msg::AlarmCaption);
    edtStore->setObjectName(u"edtStore"_qs);
    edtStore->setReadOnly(true);
    edtGoodsName->setObjectName(u"edtGoodsName"_qs);
    grdStoreAlarm->setObjectName(u"grdStoreAlarm"_qs);
    const QStringList titles {
        u"商品编号"_qs, u"商品名称"_qs, u"单位"_qs, u"颜色名"_qs, u"尺码名"_qs, u"库存上限"_qs, u"库存下限"_qs};
    QList<ColumnSpec> columns;
    for (int i = 0; i < titles.size(); ++i) {
        ColumnSpec c;
        c.field = Fields[i];
        c.title = titles[i];
        c.width = i == 1 ? 160 : 80;
        // Only the goods code (column 0) and the two limits (columns 5 and 6) can be typed into.
        // Name, unit, colour and size come from look-ups, and the whole grid stays read-only until
        // setEditing(true).
        c.readOnly = !(i == 0 || i >= 5);
        columns << c;
    }
    grdStoreAlarm->setColumns(columns);
    grdStoreAlarm->setEditable(false);

    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    for (QPushButton *b : {tbEdit, tbDel, tbSave, tbPrint, tbClose})
        tools->addWidget(b);
    tbPrint->setObjectName(u"tbPrint"_qs);
    tbPrint->setMenu(m_printing->menu());
    m_printing->conditionText = [this] { return msg::AlarmStore + edtStore->text(); };
    connect(m_printing->menu(), &QMenu::aboutToShow, this, [this] { guarded([this] { m_printing->rebuild(); }); });
    tools->addStretch();
    layout->addLayout(tools);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    auto *filters = new QHBoxLayout;
    auto *chooseButton = new QPushButton(u"..."_qs, page);
    chooseButton->setObjectName(u"btnStore"_qs);
    filters->addWidget(new QLabel(msg::AlarmStore, page));
    filters->addWidget(edtStore);
    filters->addWidget(chooseButton);
    filters->addWidget(new QLabel(msg::AlarmGoodsName, page));
    filters->addWidget(edtGoodsName);
    pageLayout->addLayout(filters);
    pageLayout->addWidget(grdStoreAlarm, 1);
    tabs->addTab(page, msg::AlarmTab);
    layout->addWidget(tabs, 1);
    resize(820, 500);
    tbSave->setEnabled(false);
    tbDel->setEnabled(false);

    connect(chooseButton, &QPushButton::clicked, this, [this] { guarded([this] { chooseStore(); }); });
    connect(edtGoodsName, &QLineEdit::returnPressed, this, [this] { guarded([this] { applyFilter(); }); });
    connect(tbEdit, &QPushButton::clicked, this, [this] { guarded([this] { startEdit(); }); });
    connect(tbDel, &QPushButton::clicked, this, [this] { guarded([this] { deleteRow(); }); });
    connect(tbSave, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    connect(tbClose, &QPushButton::clicked, this, &QDialog::reject);
    // cellEdited is skipped while m_inEdit is set, that is during reloads and the form's own
    // writes, so validation and look-ups run only for the operator's typing.
    connect(grdStoreAlarm->model(), &RowSetModel::cellEdited, this, [this](const QModelIndex &index) {
        if (!m_inEdit)
            guarded([&] { cellEdited(index.row(), Fields[index.column()]); });
    });
    connect(grdStoreAlarm->view(), &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString field = Fields[index.column()];
        // Colour and size cells are filled from a chooser, and only while editing.
        if (m_editing && (field == u"ColorName" || field == u"SizeName"))
            guarded([&] { chooseColorOrSize(field == u"ColorName"); });
    });
}

TfrmStoreAlarm::~TfrmStoreAlarm() = default;

void TfrmStoreAlarm::touch()
{
    // Setting the grid's own rows back onto it makes the view show changes made through the rows()
    // reference. The current row is restored only if it still exists, which is not the case after
    // the last row was removed.
    const int row = grdStoreAlarm->view()->currentIndex().row();
    RowSet rows = grdStoreAlarm->rows();
    grdStoreAlarm->setRows(std::move(rows));
    if (row >= 0 && row < grdStoreAlarm->rows().rowCount())
        grdStoreAlarm->view()->setCurrentIndex(grdStoreAlarm->model()->index(row, 0));
}

void TfrmStoreAlarm::chooseStore()
{
    // The store is locked while editing, because save deletes and inserts under StoreId.
    if (m_editing)
        return;
    edtStore->clear();
    Result found;
    // On success the first returned row gives the store. Otherwise the store becomes 0, which
    // empties the grid.
    if (LookupStore(context(), u"Code"_qs, QString(), found))
        setStore(found.text(0, u"StoreId"_qs).toLongLong(), found.text(0, u"Name"_qs));
    else
        setStore(0, QString());
}

void TfrmStoreAlarm::setStore(qint64 storeId, const QString &name)
{
    StoreId = storeId;
    edtStore->setText(name);
    reload();
}

void TfrmStoreAlarm::reload()
{
    // With no store the grid is emptied without a query.
    if (StoreId == 0) {
        grdStoreAlarm->setRows(RowSet());
        return;
    }
    // The reload replaces every row, so cellEdited is silenced while it runs. An empty m_filter is
    // bound as an empty QString; otherwise likeContains turns it into the name pattern.
    const QScopedValueRollback<bool> quiet(m_inEdit, true);
    grdStoreAlarm->setRows(RowSet::fromResult(
        connection().exec(SelectSql, {StoreId, m_filter.isEmpty() ? QString() : likeContains(m_filter)})));
}

void TfrmStoreAlarm::applyFilter()
{
    if (StoreId == 0) {
        ShowMsg(msg::AlarmChooseStore, QString(), MsgNotice);
        edtStore->setFocus();
        return;
    }
    // The filter is kept in m_filter rather than read from the edit later, because save must
    // delete the same range of rows this reload listed.
    m_filter = edtGoodsName->text().trimmed();
    reload();
}

void TfrmStoreAlarm::setEditing(bool on)
{
    m_editing = on;
    edtStore->setEnabled(!on);
    edtGoodsName->setEnabled(!on);
    tbEdit->setEnabled(!on);
    tbSave->setEnabled(on);
    tbDel->setEnabled(on);
    grdStoreAlarm->setEditable(on);
}

void TfrmStoreAlarm::startEdit()
{
    if (StoreId == 0) {
        ShowMsg(msg::AlarmChooseStore, QString(), MsgNotice);
        return;
    }
    // Re-applying the filter reloads the grid from the database, so text typed in the goods-name
    // box takes effect before editing starts and earlier unsaved grid changes are dropped.
    applyFilter();
    RowSet &rows = grdStoreAlarm->rows();
    // A blank row is appended only when the last row already names goods, so editing always ends
    // with one empty row for new entries.
    if (rows.rowCount() == 0 || !rows.text(rows.rowCount() - 1, u"GoodsName"_qs).isEmpty()) {
        const QScopedValueRollback<bool> quiet(m_inEdit, true);
        rows.appendRow();
        touch();
    }
    setEditing(true);
    grdStoreAlarm->view()->setCurrentIndex(grdStoreAlarm->model()->index(rows.rowCount() - 1, 0));
}

void TfrmStoreAlarm::GoodsPicked(int goodsId)
{
    if (StoreId == 0) {
        ShowMsg(msg::AlarmChooseStore, QString(), MsgNotice);
        return;
    }
    RowSet &rows = grdStoreAlarm->rows();
    // An invalid current index (row -1) counts as row 0. The goods go into the current row only if
    // that row exists and has no goods yet; otherwise a new row is appended.
    int row = std::max(0, grdStoreAlarm->view()->currentIndex().row());
    if (row >= rows.rowCount() || !rows.text(row, u"GoodsName"_qs).isEmpty()) {
        row = rows.appendRow();
    }
    const Result g = connection().exec(
        u"select GoodsId, Code, Name, Unit1, CSOptions from B_Goods where GoodsId = $1"_qs, {qint64(goodsId)});
    const QScopedValueRollback<bool> quiet(m_inEdit, true);
    if (g.rowCount() > 0) {
        rows.setValue(row, u"StoreId"_qs, StoreId);
        rows.setValue(row, u"GoodsId"_qs, g.value(0, 0));
        rows.setValue(row, u"GoodsCode"_qs, g.value(0, 1));
        rows.setValue(row, u"GoodsName"_qs, g.value(0, 2));
        rows.setValue(row, u"Unit1"_qs, g.value(0, 3));
        rows.setValue(row, u"UpperLimit"_qs, Decimal());
        rows.setValue(row, u"LowerLimit"_qs, Decimal());
        // CSOptions 0 marks goods without colours and sizes. They get id -1 and fixed names, so
        // the row is complete and save accepts it; other goods leave both ids null until they are
        // chosen.
        const bool plain = g.text(0, u"CSOptions"_qs).toInt() == 0;
        rows.setValue(row, u"ColorId"_qs, plain ? SqlValue(qint64(-1)) : SqlValue());
        rows.setValue(row, u"SizeId"_qs, plain ? SqlValue(qint64(-1)) : SqlValue());
        rows.setValue(row, u"ColorName"_qs, plain ? SqlValue(u"无颜色"_qs) : SqlValue());
        rows.setValue(row, u"SizeName"_qs, plain ? SqlValue(u"无尺码"_qs) : SqlValue());
    } else if (rows.text(row, u"GoodsName"_qs).isEmpty()) {
        rows.setValue(row, u"GoodsCode"_qs, SqlValue());
    }
    touch();
    // A row that repeats another row's key is removed. Otherwise the cursor moves to the colour
    // column (3) for the next choice.
    if (!removeDuplicate(row))
        grdStoreAlarm->view()->setCurrentIndex(grdStoreAlarm->model()->index(row, 3));
}

void TfrmStoreAlarm::chooseColorOrSize(bool color)
{
    RowSet &rows = grdStoreAlarm->rows();
    const int row = grdStoreAlarm->view()->currentIndex().row();
    // A row without goods has nothing to choose from. The goods' colour or size group limits what
    // the chooser offers.
    if (row < 0 || row >= rows.rowCount() || rows.text(row, u"GoodsId"_qs).isEmpty())
        return;
    const Result g = connection().exec(
        u"select CGroupId, SGroupId from B_Goods where GoodsId = $1"_qs, {rows.value(row, u"GoodsId"_qs)});
    if (g.rowCount() == 0)
        return;
    const ChosenItem chosen = color ? SelectColor(context(), g.text(0, 0).toLongLong(), this)
                                    : SelectSize(context(), g.text(0, 1).toLongLong(), this);
    // id 0 means the chooser closed without a choice, and the row is left unchanged.
    if (chosen.id == 0)
        return;
    const QScopedValueRollback<bool> quiet(m_inEdit, true);
    rows.setValue(row, color ? u"ColorId"_qs : u"SizeId"_qs, chosen.id);
    rows.setValue(row, color ? u"ColorName"_qs : u"SizeName"_qs, chosen.name);
    touch();
    // A new colour or size can make this row's key equal another row's, in which case this row is
    // dropped.
    removeDuplicate(row);
}

void TfrmStoreAlarm::cellEdited(int row, const QString &field)
{
    RowSet &rows = grdStoreAlarm->rows();
    if (row < 0 || row >= rows.rowCount())
        return;
    if (field == u"GoodsCode") {
        const QString text = rows.text(row, field).trimmed();
        // The cursor returns to the code cell. A non-empty code goes through the hidden edit to
        // QuickFindGoods; an empty one is left as typed.
        grdStoreAlarm->view()->setCurrentIndex(grdStoreAlarm->model()->index(row, 0));
        if (!text.isEmpty()) {
            m_typed->setText(text);
            QuickFindGoods(m_typed);
        }
        return;
    }
    if (field != u"UpperLimit" && field != u"LowerLimit")
        return;
    const Decimal lower = decimalAt(rows, row, u"LowerLimit"_qs), upper = decimalAt(rows, row, u"UpperLimit"_qs);
    const QScopedValueRollback<bool> quiet(m_inEdit, true);
    const auto reset = [&](const QString &column, const QString &message) {
        ShowMsg(message, QString(), MsgNotice);
        rows.setValue(row, column, Decimal());
        touch();
    };
    // The checks run in this order, and only the first failure resets a value. Example: upper 5
    // with lower 8 resets lower to zero. With upper still blank (zero) and lower 3, lower is reset
    // too, so the upper limit has to be entered first.
    if (lower < Decimal())
        reset(u"LowerLimit"_qs, msg::AlarmLowerNegative);
    else if (upper < Decimal())
        reset(u"UpperLimit"_qs, msg::AlarmUpperNegative);
    else if (upper < lower)
        reset(u"LowerLimit"_qs, msg::AlarmLowerAboveUpper);
}

bool TfrmStoreAlarm::removeDuplicate(int row)
{
    RowSet &rows = grdStoreAlarm->rows();
    const auto key = [&](int r) {
        // Joins goods id, colour id and size id as text, e.g. "12/-1/-1" for goods without colours
        // and sizes.
        return rows.text(r, u"GoodsId"_qs) + u'/' + rows.text(r, u"ColorId"_qs) + u'/' + rows.text(r, u"SizeId"_qs);
    };
    // A row without goods is never a duplicate, so blank rows do not clash with each other.
    if (rows.text(row, u"GoodsId"_qs).isEmpty())
        return false;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (r != row && key(r) == key(row)) {
            ShowMsg(msg::AlarmDuplicate, QString(), MsgNotice);
            const QScopedValueRollback<bool> quiet(m_inEdit, true);
            // The row just changed is dropped, not the earlier one. Returning true tells
            // GoodsPicked not to move the cursor into the removed row.
            rows.removeRow(row);
            touch();
            return true;
        }
    return false;
}

void TfrmStoreAlarm::deleteRow()
{
    RowSet &rows = grdStoreAlarm->rows();
    const int row = grdStoreAlarm->view()->currentIndex().row();
    // Needs at least one row, a current row and a yes answer.
    if (rows.rowCount() == 0 || row < 0 || !AskYesNo(this, msg::BaseDeleteQuestion, msg::TitleNotice, MsgNotice))
        return;
    // A row with goods is deleted from B_StoreAlarm at once, outside save and apart from any other
    // unsaved edits. A blank row only leaves the grid.
    if (!rows.text(row, u"GoodsId"_qs).isEmpty())
        connection().exec(u"delete from B_StoreAlarm where StoreId = $1 and GoodsId = $2 and ColorId = $3 "
                          "and SizeId = $4"_qs,
            {StoreId, rows.value(row, u"GoodsId"_qs), rows.value(row, u"ColorId"_qs), rows.value(row, u"SizeId"_qs)});
    const QScopedValueRollback<bool> quiet(m_inEdit, true);
    rows.removeRow(row);
    touch();
}

bool TfrmStoreAlarm::save()
{
    RowSet &rows = grdStoreAlarm->rows();
    // Blank rows go; a row without its colour or size is named rather than stored half-keyed.
    for (int r = rows.rowCount() - 1; r >= 0; --r)
        if (rows.text(r, u"GoodsName"_qs).isEmpty())
            rows.removeRow(r);
    // Rows are checked in order, and the first one lacking an id is reported, with colour tested
    // before size. Blank rows removed above stay removed even when save stops here.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, u"ColorId"_qs).isEmpty() || rows.text(r, u"SizeId"_qs).isEmpty()) {
            ShowMsg(rows.text(r, u"ColorId"_qs).isEmpty() ? msg::AlarmColorEmpty : msg::AlarmSizeEmpty, QString(),
                MsgNotice);
            touch();
            grdStoreAlarm->view()->setCurrentIndex(grdStoreAlarm->model()->index(r, 3));
            return false;
        }
    // Parallel lists with one entry per row in the same order, so unnest below pairs the i-th
    // goods with the i-th colour, size and limits.
    QStringList goods, colors, sizes, uppers, lowers;
    for (int r = 0; r < rows.rowCount(); ++r) {
        goods << rows.text(r, u"GoodsId"_qs);
        colors << rows.text(r, u"ColorId"_qs);
        sizes << rows.text(r, u"SizeId"_qs);
        uppers << decimalAt(rows, r, u"UpperLimit"_qs).toString();
        lowers << decimalAt(rows, r, u"LowerLimit"_qs).toString();
    }
    // Builds a PostgreSQL array literal: goods 12 and 15 give "{12,15}". With no rows it gives
    // "{}", so the insert adds nothing while the delete still runs.
    const auto array = [](const QStringList &v) { return u"{"_qs + v.join(u',') + u"}"_qs; };
    try {
        Transaction transaction(connection());
        // Only rows of this store that the current filter selects are deleted, the same range
        // reload listed, so alarm rows of goods hidden by the filter remain in the table.
        connection().exec(u"delete from B_StoreAlarm a where StoreId = $1 and ($2 = '' or exists (select 1 from "
                          "B_Goods b where b.GoodsId = a.GoodsId and b.Name like $2))"_qs,
            {StoreId, m_filter.isEmpty() ? QString() : likeContains(m_filter)});
        connection().exec(u"insert into B_StoreAlarm (StoreId, GoodsId, ColorId, SizeId, UpperLimit, LowerLimit) "
                          "select $1, unnest($2::integer[]), unnest($3::integer[]), unnest($4::integer[]), "
                          "unnest($5::numeric[]), unnest($6::numeric[])"_qs,
            {StoreId, array(goods), array(colors), array(sizes), array(uppers), array(lowers)});
        // The delete and the insert take effect together at commit.
        transaction.commit();
    } catch (const DbError &e) {
        // Errors that rethrowIfLost passes on leave save. Any other database error is reported,
        // and save returns false with editing still on.
        rethrowIfLost(e);
        ShowMsg(msg::AlarmSaveFailed + e.message(), QString(), MsgError);
        return false;
    }
    // On success editing ends and the grid is reloaded from the database.
    setEditing(false);
    reload();
    return true;
}
