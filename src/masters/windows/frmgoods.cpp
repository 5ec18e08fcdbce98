/*
 * Extends the master list for goods with grid entry: a check box switches the grid between the
 * read-only list and in-place editing of the goods' own columns. In grid entry the whole list is
 * read, TextColumns and NumberColumns become writable, and a changed row is written through
 * postRow when the cursor leaves it, when the list is about to be read again or when the window
 * closes; a refused row pulls the cursor back. postRow checks the row, then inserts it through
 * InsertGoods or writes its changed columns through SaveMasterRecord, while cancelRow drops or
 * reverts it. m_posting stops the row-change handler from posting again while a post moves the
 * cursor, and m_remembered seeds each appended row from the last one inserted.
 */
#include "frmgoods.h"

#include "cellbutton.h"
#include "datagrid.h"
#include "errorguard.h"
#include "goodscore.h"
#include "masterwindows.h"
#include "messages.h"
#include "showmsg.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <algorithm>

using namespace tamsa;

namespace {

// The goods' own columns, typed in grid entry; the others (category name, last purchase price…) are shown only.
const QStringList TextColumns {u"Code"_qs, u"Name"_qs, u"FullName"_qs, u"BarCode"_qs, u"Model"_qs, u"Brand"_qs,
    u"Unit1"_qs, u"Unit2"_qs, u"PArea"_qs, u"Memo"_qs, u"MemCode"_qs};
// insertRow walks TextColumns and NumberColumns by index against GoodsRecord fields listed in the
// same order, so adding or reordering a column here needs the same change there.
const QStringList NumberColumns {u"UnitRate"_qs, u"CPrice"_qs, u"SPrice1"_qs, u"SPrice2"_qs, u"SPrice3"_qs,
    u"SPrice4"_qs, u"TopQty"_qs, u"DownQty"_qs, u"SpaceQty"_qs, u"GoodsDiscount"_qs};
// What a new row takes over from the last one inserted (the code stepped on).
const QStringList Remembered {u"Code"_qs, u"Name"_qs, u"FullName"_qs, u"Model"_qs, u"TypeCode"_qs, u"TypeName"_qs,
    u"Unit1"_qs, u"Unit2"_qs, u"PArea"_qs, u"UnitRate"_qs, u"CPrice"_qs, u"SPrice1"_qs, u"SPrice2"_qs, u"SPrice3"_qs,
    u"SPrice4"_qs, u"TopQty"_qs, u"DownQty"_qs};

bool is(const QString &field, const QString &name)
{
    return field.compare(name, Qt::CaseInsensitive) == 0;
}

// NULL becomes an empty string, so blank checks treat NULL and "" alike.
QString textAt(const RowSet &rows, int row, const QString &column)
{
    const SqlValue v = rows.value(row, column);
    return isNull(v) ? QString() : toText(v);
}

} // namespace

TfrmGoods::TfrmGoods(AppContext &context, const MasterDeclaration &declaration, QWidget *owner)
    : TfrmBaseDataBase(context, declaration, owner)
    , chkGridEdit(new QCheckBox(msg::GoodsGridEntry, Panel1))
{
    chkGridEdit->setObjectName(u"chkGridEdit"_qs);
    // The base class's strip ends with a stretch; inserting before it puts the check box right
    // after the search box.
    if (auto *strip = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        strip->insertWidget(strip->count() - 1, chkGridEdit);
    QTableView *view = gdBaseData->view();
    view->installEventFilter(this);
    connect(chkGridEdit, &QCheckBox::clicked, this, [this] { guarded([this] { chkGridEditClick(); }); });
    // The category column gets a button only in grid entry; it opens the category chooser for that
    // row.
    new CellButtonDelegate(
        *gdBaseData, {u"TypeName"_qs}, [this] { return gridEntry(); },
        [this](int row) { guarded([this, row] { chooseCategory(row); }); });
    // A row is written as the operator leaves it; a refused one takes the operator back to it.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current, const QModelIndex &previous) {
            // Nothing is posted outside grid entry, while a post is already moving the cursor, or
            // on the first selection, which has no previous row.
            if (!gridEntry() || m_posting || !previous.isValid())
                return;
            const int before = gdBaseData->rows().rowCount();
            bool posted = true;
            m_posting = true;
            guarded([&] { posted = postRow(previous.row()); });
            m_posting = false;
            // Refused: back to the row. Dropped: on to where the operator was going, one row up past it.
            int row = posted ? current.row() : previous.row();
            const int column = posted ? current.column() : previous.column();
            if (posted && gdBaseData->rows().rowCount() == before)
                return;
            if (posted && row > previous.row())
                --row;
            QTimer::singleShot(0, this,
                [this, row, column] { gdBaseData->view()->setCurrentIndex(gdBaseData->model()->index(row, column)); });
        });
}

bool TfrmGoods::InitForm()
{
    if (!TfrmBaseDataBase::InitForm())
        return false;
    // Grid entry needs either the right to create or the right to edit.
    chkGridEdit->setEnabled(actionGranted(CommonAction::acNew) || actionGranted(CommonAction::acEdit));
    return true;
}

void TfrmGoods::chkGridEditClick()
{
    QTableView *view = gdBaseData->view();
    if (chkGridEdit->isChecked() == gridEntry())
        return;
    if (chkGridEdit->isChecked()) {
        // Whole rows are read so every column to write and compare is present, with no first-page
        // limit.
        readWholeRows = true;
        setColumnsWritable(true);
        refresh();
        const int count = gdBaseData->rows().rowCount();
        // An empty list gets one blank row to type into; otherwise the cursor goes to the last
        // row.
        if (count == 0)
            appendGridRow();
        else
            view->setCurrentIndex(gdBaseData->model()->index(count - 1, std::max(0, view->currentIndex().column())));
        view->setFocus();
        return;
    }
    // Leaving grid entry first posts pending rows; on a refusal the box is ticked again and grid
    // entry stays on.
    if (!beforeRefresh()) {
        chkGridEdit->setChecked(true);
        return;
    }
    readWholeRows = false;
    setColumnsWritable(false);
    refresh();
}

void TfrmGoods::setColumnsWritable(bool writable)
{
    // Only the goods' own columns become writable; the category is set through its button.
    for (ColumnSpec &column : gdBaseData->model()->columnsForUpdate())
        if (TextColumns.contains(column.field, Qt::CaseInsensitive)
            || NumberColumns.contains(column.field, Qt::CaseInsensitive))
            column.readOnly = !writable;
    gdBaseData->view()->setEditTriggers(writable
            ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
            : QAbstractItemView::NoEditTriggers);
}

void TfrmGoods::commitEditor()
{
    // A cell still being typed in counts as typed.
    QWidget *editor = QApplication::focusWidget();
    QTableView *view = gdBaseData->view();
    // A focused widget inside the view other than the view itself is an open cell editor; its text
    // is committed to the rows and the editor closed, so the checks see what was typed.
    if (editor && editor != view && view->isAncestorOf(editor)) {
        emit view->itemDelegate()->commitData(editor);
        emit view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TfrmGoods::beforeRefresh()
{
    if (!gridEntry())
        return true;
    commitEditor();
    const RowSet &rows = gdBaseData->rows();
    // Bottom to top, because dropping an inserted row shifts the rows below it and would skew
    // indices not yet visited; the first refusal stops the loop.
    for (int row = rows.rowCount() - 1; row >= 0; --row)
        if (rows.state(row) != RowSet::Unchanged && !postRow(row))
            return false;
    return true;
}

bool TfrmGoods::postRow(int row)
{
    RowSet &rows = gdBaseData->rows();
    if (row < 0 || row >= rows.rowCount() || rows.state(row) == RowSet::Unchanged)
        return true;
    const bool inserted = rows.state(row) == RowSet::Inserted;
    if (inserted) {
        // A new row counts as untouched only when its category and every text and number column
        // are blank.
        bool untouched = textAt(rows, row, u"TypeCode"_qs).isEmpty();
        for (const QString &column : TextColumns + NumberColumns)
            untouched = untouched && textAt(rows, row, column).trimmed().isEmpty();
        if (untouched) { // a new row left as it came goes without a word
            cancelRow(row);
            return true;
        }
    }
    if (textAt(rows, row, u"Name"_qs).trimmed().isEmpty()) {
        ShowMsg(msg::GoodsNameEmpty, msg::TitleNotice, MsgNotice);
        return false;
    }
    if (textAt(rows, row, u"Code"_qs).trimmed().isEmpty()) {
        ShowMsg(msg::GoodsCodeEmpty, msg::TitleNotice, MsgNotice);
        return false;
    }
    const QList<ColumnSpec> &columns = gdBaseData->model()->columns();
    for (const QString &column : NumberColumns) {
        const QString text = textAt(rows, row, column).trimmed();
        // The first number column that does not parse is named by its grid title, e.g. "abc" in
        // CPrice names CPrice's caption.
        if (!text.isEmpty() && !Decimal::parse(text)) {
            QString caption = column;
            for (const ColumnSpec &c : columns)
                if (is(c.field, column))
                    caption = c.title;
            ShowMsg(msg::DetailBadNumber.arg(caption), msg::TitleNotice, MsgNotice);
            return false;
        }
    }
    // Without the right for an insert or an edit, the change is dropped or reverted and the row
    // counts as posted, so the cursor moves on.
    if (!actionGranted(inserted ? CommonAction::acNew : CommonAction::acEdit)) {
        cancelRow(row);
        return true;
    }
    return inserted ? insertRow(row) : updateRow(row);
}

bool TfrmGoods::insertRow(int row)
{
    RowSet &rows = gdBaseData->rows();
    const auto number = [&](const QString &column) -> std::optional<Decimal> {
        return Decimal::parse(textAt(rows, row, column).trimmed());
    };
    GoodsRecord g;
    QString *texts[] = {&g.code, &g.name, &g.fullName, &g.barCode, &g.model, &g.brand, &g.unit1, &g.unit2, &g.pArea,
        &g.memo, &g.memCode};
    for (int i = 0; i < TextColumns.size(); ++i)
        *texts[i] = textAt(rows, row, TextColumns[i]);
    g.typeCode = textAt(rows, row, u"TypeCode"_qs);
    std::optional<Decimal> *numbers[] = {&g.unitRate, &g.cPrice, &g.sPrice1, &g.sPrice2, &g.sPrice3, &g.sPrice4,
        &g.topQty, &g.downQty, &g.spaceQty, &g.goodsDiscount};
    for (int i = 0; i < NumberColumns.size(); ++i)
        *numbers[i] = number(NumberColumns[i]);
    std::vector<GoodsRecord> goods {g};
    try {
        Transaction transaction(connection());
        InsertGoods(connection(), goods);
        transaction.commit();
    } catch (const MasterError &) {
        // Any MasterError is reported as a duplicate code and the new row is dropped; returning
        // true lets the cursor move on.
        ShowMsg(msg::GoodsSameCode, msg::TitleNotice, MsgNotice);
        cancelRow(row);
        return true;
    }
    FieldValues remembered;
    for (const QString &column : Remembered)
        remembered.append({column, rows.value(row, column)});
    // Only a successful insert replaces the values carried into the next appended row.
    m_remembered = remembered;
    // The new key is read back from the record passed to InsertGoods.
    rows.setValue(row, KeyField, goods.front().goodsId);
    if (rows.hasColumn(u"IsUsed"_qs))
        rows.setValue(row, u"IsUsed"_qs, qint64(1));
    // Accepting marks the row unchanged so it is not posted again.
    rows.acceptChanges();
    gdBaseData->model()->refresh(gdBaseData->view()->verticalHeader()->count());
    return true;
}

bool TfrmGoods::updateRow(int row)
{
    RowSet &rows = gdBaseData->rows();
    FieldValues values;
    bool barCodeChanged = false;
    for (const QString &column : TextColumns + NumberColumns + QStringList {u"TypeCode"_qs}) {
        const int c = rows.columnIndex(column);
        // Only columns whose text differs from the value read are written; no differences means no
        // database call.
        if (c < 0 || toText(rows.value(row, c)) == toText(rows.originalValue(row, c)))
            continue;
        const QString text = textAt(rows, row, column);
        if (NumberColumns.contains(column)) {
            // Text that gives no Decimal is written as NULL.
            const auto d = Decimal::parse(text.trimmed());
            values.append({column, d ? SqlValue(*d) : SqlValue()});
        } else {
            // Code is written trimmed; the other text columns as typed.
            values.append({column, column == u"Code" ? SqlValue(text.trimmed()) : SqlValue(text)});
        }
        barCodeChanged = barCodeChanged || column == u"BarCode";
    }
    const qint64 key = toInt(rows.value(row, KeyField));
    if (!values.isEmpty()) {
        Transaction transaction(connection());
        if (SaveMasterRecord(connection(), {u"B_Goods"_qs, KeyField}, key, values).status != SaveStatus::Saved) {
            ShowMsg(msg::GoodsSameCode, msg::TitleNotice, MsgNotice);
            cancelRow(row);
            return true;
        }
        // Bar-code rebuilding happens in the same transaction as the save.
        if (barCodeChanged)
            BuildCSBarCodes(connection(), {key});
        transaction.commit();
    }
    rows.acceptChanges();
    return true;
}

void TfrmGoods::cancelRow(int row)
{
    RowSet &rows = gdBaseData->rows();
    // The number of rows shown is taken before the change and passed to the model's refresh.
    const int shown = gdBaseData->view()->verticalHeader()->count();
    if (rows.state(row) == RowSet::Inserted) {
        const int column = std::max(0, gdBaseData->view()->currentIndex().column());
        rows.removeRow(row);
        gdBaseData->model()->refresh();
        if (const int count = rows.rowCount(); count > 0)
            gdBaseData->view()->setCurrentIndex(gdBaseData->model()->index(std::min(row, count - 1), column));
        return;
    }
    // Every column goes back to its value as read, then the row is marked unchanged.
    for (int c = 0; c < rows.columnCount(); ++c)
        rows.setValue(row, c, rows.originalValue(row, c));
    rows.acceptChanges();
    gdBaseData->model()->refresh(shown);
}

void TfrmGoods::appendGridRow()
{
    commitEditor();
    QTableView *view = gdBaseData->view();
    RowSet &rows = gdBaseData->rows();
    const int before = rows.rowCount();
    // m_posting keeps the row-change handler from posting the same row again when the cursor
    // moves.
    m_posting = true;
    const bool posted = postRow(view->currentIndex().row());
    m_posting = false;
    // A row refused stays current; a row dropped leaves the operator on the last one.
    if (!posted || rows.rowCount() < before || !actionGranted(CommonAction::acNew))
        return;
    const int shown = view->verticalHeader()->count();
    const int row = rows.appendRow();
    if (m_remembered)
        for (const auto &[column, value] : *m_remembered)
            if (rows.hasColumn(column))
                rows.setValue(row, column, column == u"Code" ? SqlValue(NextGridCode(toText(value))) : value);
    gdBaseData->model()->refresh(shown);
    int codeColumn = 0;
    const QList<ColumnSpec> &columns = gdBaseData->model()->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (is(columns[i].field, u"Code"_qs))
            codeColumn = i;
    // The new row opens in the Code column, or the first column if none is Code.
    view->setCurrentIndex(gdBaseData->model()->index(row, codeColumn));
}

void TfrmGoods::chooseCategory(int row)
{
    RowSet &rows = gdBaseData->rows();
    if (!gridEntry() || row < 0 || row >= rows.rowCount())
        return;
    const auto [code, name] = ChooseCategory(context(), u"frmGoodsType"_qs, this);
    // An empty code means the chooser was cancelled; otherwise both TypeCode and TypeName change,
    // making the row one to post.
    if (code.isEmpty())
        return;
    rows.setValue(row, u"TypeCode"_qs, code);
    rows.setValue(row, u"TypeName"_qs, name);
    gdBaseData->model()->refresh(gdBaseData->view()->verticalHeader()->count());
}

bool TfrmGoods::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *view = gdBaseData->view();
    if (gridEntry() && (watched == view || watched == view->viewport())) {
        const auto columnAt = [&](const QModelIndex &index) {
            const QList<ColumnSpec> &columns = gdBaseData->model()->columns();
            return index.isValid() && index.column() < columns.size() ? columns[index.column()].field : QString();
        };
        if (event->type() == QEvent::KeyPress && watched == view) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const QModelIndex current = view->currentIndex();
            // Space on the category cell opens the chooser instead of starting an edit; a handled
            // event returns true and goes no further.
            if (key == Qt::Key_Space && is(columnAt(current), u"TypeName"_qs)) {
                guarded([&] { chooseCategory(current.row()); });
                return true;
            }
            // Down on the last row appends a new row, after posting the current one.
            if (key == Qt::Key_Down && current.row() == gdBaseData->rows().rowCount() - 1) {
                guarded([this] { appendGridRow(); });
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport()) {
            const QModelIndex at = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (is(columnAt(at), u"TypeName"_qs)) {
                guarded([&] { chooseCategory(at.row()); });
                return true;
            }
        }
    }
    // Other events go to the base filter, which starts the deferred list read on viewport paints.
    return TfrmBaseDataBase::eventFilter(watched, event);
}

void TfrmGoods::deleteRecord()
{
    if (gridEntry()) {
        commitEditor();
        const int row = gdBaseData->view()->currentIndex().row();
        const RowSet &rows = gdBaseData->rows();
        // In grid entry a row with unposted changes is reverted first; a new row is only dropped,
        // while a changed existing row then goes on to the ordinary delete.
        if (row >= 0 && row < rows.rowCount() && rows.state(row) != RowSet::Unchanged) {
            const bool inserted = rows.state(row) == RowSet::Inserted;
            cancelRow(row);
            if (inserted) // a row never written is only dropped
                return;
        }
    }
    TfrmBaseDataBase::deleteRecord();
}

void TfrmGoods::saveLayout()
{
    if (gridEntry()) {
        // The grid-entry layout is not saved.
        ShowMsg(msg::GoodsGridNoLayout, msg::TitleNotice, MsgNotice);
        return;
    }
    TfrmBaseDataBase::saveLayout();
}

void TfrmGoods::reject()
{
    bool posted = true; // an unexpected failure is shown and does not keep the window open
    // Closing posts pending rows first; a refusal keeps the window open.
    if (gridEntry())
        guarded([&] { posted = beforeRefresh(); });
    if (posted)
        TfrmBaseDataBase::reject();
}
