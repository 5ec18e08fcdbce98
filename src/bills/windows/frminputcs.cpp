/*
 * Provides a colour by size dialog for one goods' quantities. InitForm reads the goods' colour and
 * size groups, the quantities already in QtyDataSet for this ItemNo and, when ShowStock is set,
 * the stock per colour and size. layoutGrids lays these out in two matching grids, the entry grid
 * above the stock grid. The typed text lives in m_typed, keyed by colour and size id, so harvest
 * can carry it over when the orientation flips. confirm writes the cells back into QtyDataSet.
 * Mode 0 only views, Mode 3 edits only existing rows, and other modes may add rows.
 */
#include "frminputcs.h"

#include "entrytable.h"
#include "errorguard.h"
#include "inifile.h"
#include "messages.h"
#include "serversettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace tamsa;

namespace {

// Heading items carry their colour or size id under IdRole; entry cells carry the stock text under
// StockRole for the delegate.
constexpr int IdRole = Qt::UserRole;
constexpr int StockRole = Qt::UserRole + 1;
// Background of every cell outside the data area: headings and totals.
const QColor Cream(255, 251, 240);

// Quantities: digits, a sign and a point; the stock of the cell in small grey type on its right.
class QtyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        // Allows a leading minus, digits and one point, and also an empty cell.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"-?[0-9]*\\.?[0-9]*"_qs), edit));
        return edit;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant stock = index.data(StockRole);
        if (!stock.isValid())
            return;
        painter->save();
        QFont f = option.font;
        // The stock is drawn at three quarters of the cell's font size in the bottom right corner,
        // white on a selected cell so it stays readable.
        f.setPointSizeF(f.pointSizeF() * 0.75);
        painter->setFont(f);
        painter->setPen(option.state & QStyle::State_Selected ? Qt::white : Qt::gray);
        painter->drawText(option.rect.adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignBottom, stock.toString());
        painter->restore();
    }
};

QString shortest(const Decimal &d)
{
    // Zero shows as an empty cell, so a row of empty cells totals to an empty cell, not 0.
    return d.isZero() ? QString() : d.normalized().toString();
}

Decimal numberOf(const QString &text)
{
    const auto d = Decimal::parse(text.trimmed());
    // Empty or unreadable text yields Decimal(), the same value every sum starts from.
    return d ? *d : Decimal();
}

QString iniPath()
{
    return connectionIniPath();
}

} // namespace

TfrmInputCS::TfrmInputCS(AppContext &context, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , grdEditQty(new EntryTable<QTableWidget>(this))
    , grdStock(new QTableWidget(this))
    , pnlStock(new QWidget(this))
    , Label1(new QLabel(u"下面是库存明细显示："_qs, this))
    , chkSizeHor(new QCheckBox(u"尺码横排，颜色码竖排"_qs, this))
    , btnOK(new QPushButton(u"确定(&A)"_qs, this))
    , btnCancel(new QPushButton(u"取消(&C)"_qs, this))
{
    setObjectName(u"frmInputCS"_qs);
    setWindowTitle(u"货品明细"_qs);
    resize(600, 505);
    grdEditQty->setObjectName(u"grdEditQty"_qs);
    grdStock->setObjectName(u"grdStock"_qs);
    chkSizeHor->setObjectName(u"chkSizeHor"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    // Both grids hide their headers (the first row and column hold the headings) and send their
    // keys through eventFilter.
    for (QTableWidget *g : {grdEditQty, grdStock}) {
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(22);
        g->horizontalHeader()->setDefaultSectionSize(70);
        g->installEventFilter(this);
    }
    grdEditQty->setItemDelegate(new QtyDelegate(grdEditQty));
    // AnyKeyPressed lets typing start an edit at once.
    grdEditQty->setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grdStock->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdEditQty, 1);
    auto *stockLayout = new QVBoxLayout(pnlStock);
    stockLayout->setContentsMargins(0, 0, 0, 0);
    stockLayout->addWidget(Label1);
    stockLayout->addWidget(grdStock);
    layout->addWidget(pnlStock, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkSizeHor);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Stored "true" means colours across, the opposite of the box.
    chkSizeHor->setChecked(ReadIniString(iniPath(), u"Other"_qs, u"ColorHorizontal"_qs) != u"true");
    bool ok = false;
    const int w = ReadIniString(iniPath(), u"Other"_qs, u"ColorSizeWidth"_qs).toInt(&ok);
    bool okH = false;
    const int h = ReadIniString(iniPath(), u"Other"_qs, u"ColorSizeHeight"_qs).toInt(&okH);
    // A stored size is clamped: a width of 900 opens at 790, a height of 300 at 450, and an
    // unreadable value keeps the current size.
    resize(ok ? std::clamp(w, 500, 790) : width(), okH ? std::clamp(h, 450, 600) : height());

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { confirm(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkSizeHor, &QCheckBox::toggled, this, [this] {
        // Typed text is harvested before the grids are rebuilt, or what was typed in the old
        // layout would be lost.
        harvest();
        layoutGrids();
        grdEditQty->setCurrentCell(1, 1);
        grdEditQty->setFocus();
    });
    // Every edit recomputes the totals; recalcTotals blocks this grid's signals while it writes
    // them, so it does not trigger itself.
    connect(grdEditQty, &QTableWidget::itemChanged, this, [this] { recalcTotals(); });
    connect(grdEditQty, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (ShowStock && row >= 0 && column >= 0)
            grdStock->setCurrentCell(row, column);
    });
    // The entry grid follows the stock grid only when the current cell differs in both row and
    // column; this also keeps the two handlers from echoing each other, since the entry grid moves
    // first.
    connect(grdStock, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row >= 0 && column >= 0 && grdEditQty->currentRow() != row && grdEditQty->currentColumn() != column)
            grdEditQty->setCurrentCell(row, column);
    });
}

TfrmInputCS *TfrmInputCS::viewOf(
    AppContext &context, QWidget *owner, qint64 goodsId, const RowSet &quantities, const QString &title)
{
    auto *view = new TfrmInputCS(context, owner);
    view->setWindowTitle(title);
    // Mode 0 with no stock gives a read-only view: OK stays disabled, confirm does nothing and
    // Enter closes.
    view->Mode = 0;
    view->GoodsId = goodsId;
    view->ShowStock = false;
    view->m_viewed = quantities;
    // QtyDataSet points into the view itself, at m_viewed.
    view->QtyDataSet = &view->m_viewed;
    return view;
}

bool TfrmInputCS::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    // Quantity is the default field to read and write.
    if (QtyField.isEmpty())
        QtyField = u"Quantity"_qs;
    Confirmed = false;
    Connection &c = connection();
    const Result groups = c.exec(u"select CGroupId, SGroupId from B_Goods where GoodsId = $1"_qs, {GoodsId});
    // A goods missing from B_Goods gives groups 0, which are then used for both header queries.
    const qint64 cGroup = groups.rowCount() ? toInt(groups.value(0, 0)) : 0;
    const qint64 sGroup = groups.rowCount() ? toInt(groups.value(0, 1)) : 0;
    // Heading order is the group's order as the server keeps it.
    const Result colors = c.exec(u"select b.ColorId, b.Name from B_CGroupDetail a join B_Color b on a.ColorId = "
                                 "b.ColorId where a.CGroupId = $1 order by a.ctid"_qs,
        {cGroup});
    const Result sizes = c.exec(u"select b.SizeId, b.Name from B_SGroupDetail a join B_Size b on a.SizeId = b.SizeId "
                                "where a.SGroupId = $1 order by a.ctid"_qs,
        {sGroup});
    for (int i = 0; i < colors.rowCount(); ++i)
        m_colors.push_back({toInt(colors.value(i, 0)), colors.text(i, 1)});
    for (int i = 0; i < sizes.rowCount(); ++i)
        m_sizes.push_back({toInt(sizes.value(i, 0)), sizes.text(i, 1)});
    if (QtyDataSet) {
        const bool byItem = QtyDataSet->hasColumn(u"ItemNo"_qs);
        for (int r = 0; r < QtyDataSet->rowCount(); ++r) {
            // With an ItemNo column, only the rows of this item are read; a later row for the same
            // colour and size replaces an earlier one.
            if (byItem && toInt(QtyDataSet->value(r, u"ItemNo"_qs)) != ItemNo)
                continue;
            const Key key {toInt(QtyDataSet->value(r, u"ColorId"_qs)), toInt(QtyDataSet->value(r, u"SizeId"_qs))};
            m_typed[key] = toDecimal(QtyDataSet->value(r, QtyField)).normalized().toString();
        }
    }
    if (ShowStock) {
        // A negative StoreId sums the stock over all stores; otherwise the stock of that one store
        // is read.
        const Result stock = StoreId < 0
            ? c.exec(u"select ColorId, SizeId, sum(Quantity) from D_StockDetail where GoodsId = $1 "
                     "group by ColorId, SizeId"_qs,
                {GoodsId})
            : c.exec(u"select ColorId, SizeId, Quantity from D_StockDetail where GoodsId = $1 and StoreId = $2"_qs,
                {GoodsId, StoreId});
        for (int i = 0; i < stock.rowCount(); ++i)
            m_stock[{toInt(stock.value(i, 0)), toInt(stock.value(i, 1))}] = toDecimal(stock.value(i, 2));
    } else {
        pnlStock->hide();
        // Without stock the lower panel is hidden and the window shrinks to the entry grid's
        // height.
        resize(width(), 267);
    }
    layoutGrids();
    btnOK->setEnabled(Mode != 0);
    // Cell (1,1) is the first data cell, below and right of the headings.
    grdEditQty->setCurrentCell(1, 1);
    return true;
}

// Columns are sizes with the box checked, colours otherwise; a totals row or column only for more than one.
void TfrmInputCS::layoutGrids()
{
    const bool sizeHor = chkSizeHor->isChecked();
    const auto &across = sizeHor ? m_sizes : m_colors;
    const auto &down = sizeHor ? m_colors : m_sizes;
    const int n = int(across.size());
    const int m = int(down.size());
    // Signals stay blocked while the cells are filled, and the totals are computed once at the
    // end.
    const QSignalBlocker block(grdEditQty);
    for (QTableWidget *g : {grdEditQty, grdStock}) {
        g->clear();
        // Example: 3 sizes across and 2 colours down give 5 columns and 4 rows with headings and
        // totals; a single colour gives just 2 rows, with no totals row.
        g->setColumnCount(1 + n + (n > 1 ? 1 : 0));
        g->setRowCount(1 + m + (m > 1 ? 1 : 0));
        for (int i = 0; i < n; ++i) {
            auto *h = new QTableWidgetItem(across[size_t(i)].name);
            h->setData(IdRole, across[size_t(i)].id);
            g->setItem(0, 1 + i, h);
        }
        for (int j = 0; j < m; ++j) {
            auto *h = new QTableWidgetItem(down[size_t(j)].name);
            h->setData(IdRole, down[size_t(j)].id);
            g->setItem(1 + j, 0, h);
        }
        if (n > 1)
            g->setItem(0, 1 + n, new QTableWidgetItem(msg::BillTotalLabel));
        if (m > 1)
            g->setItem(1 + m, 0, new QTableWidgetItem(msg::BillTotalLabel));
        for (int row = 0; row < g->rowCount(); ++row)
            for (int column = 0; column < g->columnCount(); ++column) {
                QTableWidgetItem *it = g->item(row, column);
                // Every cell gets an item, so later item() calls on either grid always find one.
                if (!it) {
                    it = new QTableWidgetItem;
                    g->setItem(row, column, it);
                }
                it->setTextAlignment(Qt::AlignCenter);
                Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (g == grdEditQty && editable(row, column))
                    f |= Qt::ItemIsEditable;
                it->setFlags(f);
                if (row > 0 && column > 0 && !dataCell(row, column))
                    it->setBackground(Cream);
            }
    }
    for (int row = 1; row <= m; ++row)
        for (int column = 1; column <= n; ++column) {
            const Key key = keyOf(row, column);
            const auto typed = m_typed.find(key);
            grdEditQty->item(row, column)->setText(typed == m_typed.end() ? QString() : typed->second);
            if (ShowStock) {
                const auto s = m_stock.find(key);
                const QString stock = s == m_stock.end() ? QString() : shortest(s->second);
                grdStock->item(row, column)->setText(stock);
                if (!stock.isEmpty())
                    grdEditQty->item(row, column)->setData(StockRole, stock);
            }
        }
    recalcTotals();
}

bool TfrmInputCS::dataCell(int row, int column) const
{
    const bool sizeHor = chkSizeHor->isChecked();
    const int n = int((sizeHor ? m_sizes : m_colors).size());
    const int m = int((sizeHor ? m_colors : m_sizes).size());
    // Data cells are rows 1 to m and columns 1 to n; row 0, column 0 and the totals row and column
    // are not.
    return row >= 1 && row <= m && column >= 1 && column <= n;
}

TfrmInputCS::Key TfrmInputCS::keyOf(int row, int column) const
{
    const qint64 across = grdEditQty->item(0, column)->data(IdRole).toLongLong();
    const qint64 down = grdEditQty->item(row, 0)->data(IdRole).toLongLong();
    // The key is always (colour id, size id), whichever way the grid is turned. It reads the
    // heading items, so it needs layoutGrids to have run.
    return chkSizeHor->isChecked() ? Key {down, across} : Key {across, down};
}

int TfrmInputCS::findRow(const Key &key) const
{
    if (!QtyDataSet)
        return -1;
    const bool byItem = QtyDataSet->hasColumn(u"ItemNo"_qs);
    // Returns the first row of this item with the given colour and size, or -1.
    for (int r = 0; r < QtyDataSet->rowCount(); ++r)
        if ((!byItem || toInt(QtyDataSet->value(r, u"ItemNo"_qs)) == ItemNo)
            && toInt(QtyDataSet->value(r, u"ColorId"_qs)) == key.first
            && toInt(QtyDataSet->value(r, u"SizeId"_qs)) == key.second)
            return r;
    return -1;
}

bool TfrmInputCS::editable(int row, int column) const
{
    if (Mode == 0 || !dataCell(row, column))
        return false;
    // In Mode 3 a cell can be edited only when QtyDataSet already has a row for it.
    return Mode != 3 || findRow(keyOf(row, column)) >= 0;
}

QPoint TfrmInputCS::cellOf(qint64 colorId, qint64 sizeId) const
{
    for (int row = 1; row < grdEditQty->rowCount(); ++row)
        for (int column = 1; column < grdEditQty->columnCount(); ++column)
            if (dataCell(row, column) && keyOf(row, column) == Key {colorId, sizeId})
                return {column, row};
    return {-1, -1};
}

void TfrmInputCS::harvest()
{
    for (int row = 1; row < grdEditQty->rowCount(); ++row)
        for (int column = 1; column < grdEditQty->columnCount(); ++column)
            if (dataCell(row, column))
                m_typed[keyOf(row, column)] = grdEditQty->item(row, column)->text();
}

void TfrmInputCS::recalcTotals()
{
    const QSignalBlocker block(grdEditQty);
    for (QTableWidget *g : {grdEditQty, grdStock}) {
        const int rows = g->rowCount();
        const int columns = g->columnCount();
        // A totals column exists when the last column is not a data cell: with 5 columns and 3
        // sizes, column 4 holds the totals.
        const bool totalsColumn = columns > 2 && !dataCell(1, columns - 1);
        const bool totalsRow = rows > 2 && !dataCell(rows - 1, 1);
        const int lastRow = totalsRow ? rows - 2 : rows - 1;
        const int lastColumn = totalsColumn ? columns - 2 : columns - 1;
        Decimal total;
        for (int column = 1; column <= lastColumn; ++column) {
            Decimal sum;
            for (int row = 1; row <= lastRow; ++row)
                sum = sum + numberOf(g->item(row, column)->text());
            // Column sums are written only into a totals row; the row sums below also build the
            // grand total.
            if (totalsRow)
                g->item(rows - 1, column)->setText(shortest(sum));
        }
        for (int row = 1; row <= lastRow; ++row) {
            Decimal sum;
            for (int column = 1; column <= lastColumn; ++column)
                sum = sum + numberOf(g->item(row, column)->text());
            total = total + sum;
            if (totalsColumn)
                g->item(row, columns - 1)->setText(shortest(sum));
        }
        if (totalsRow || totalsColumn)
            g->item(rows - 1, columns - 1)->setText(shortest(total));
        if (g == grdEditQty)
            Total = total;
    }
}

void TfrmInputCS::confirm()
{
    if (Mode == 0 || !QtyDataSet)
        return;
    if (QWidget *editor = grdEditQty->focusWidget(); editor && editor != grdEditQty)
        grdEditQty->setFocus(); // commits the cell being typed
    Total = Decimal();
    // When the field is Quantity, a zero or empty cell removes its row; other fields keep the row
    // with the zero written.
    const bool quantity = QtyField.compare(u"Quantity"_qs, Qt::CaseInsensitive) == 0;
    for (int row = 1; row < grdEditQty->rowCount(); ++row)
        for (int column = 1; column < grdEditQty->columnCount(); ++column) {
            if (!dataCell(row, column))
                continue;
            const Key key = keyOf(row, column);
            const Decimal v = numberOf(grdEditQty->item(row, column)->text());
            // findRow is asked for each cell, so rows removed earlier in this loop do not shift
            // what is found.
            const int r = findRow(key);
            if (r >= 0) {
                if (v.isZero() && quantity) {
                    QtyDataSet->removeRow(r);
                } else {
                    QtyDataSet->setValue(r, QtyField, v);
                    Total = Total + v;
                }
            } else if (!v.isZero() && Mode != 3) {
                const bool sizeHor = chkSizeHor->isChecked();
                const int nr = QtyDataSet->appendRow();
                QtyDataSet->setValue(nr, u"ItemNo"_qs, ItemNo);
                QtyDataSet->setValue(nr, u"GoodsId"_qs, GoodsId);
                QtyDataSet->setValue(nr, u"ColorId"_qs, key.first);
                QtyDataSet->setValue(nr, u"SizeId"_qs, key.second);
                const QString across = grdEditQty->item(0, column)->text();
                const QString down = grdEditQty->item(row, 0)->text();
                QtyDataSet->setValue(nr, u"ColorName"_qs, sizeHor ? down : across);
                QtyDataSet->setValue(nr, u"SizeName"_qs, sizeHor ? across : down);
                QtyDataSet->setValue(nr, QtyField, v);
                // Total is rebuilt from the values written, not from the grid's totals.
                Total = Total + v;
            }
        }
    Confirmed = true;
    accept();
}

void TfrmInputCS::done(int result)
{
    // Orientation and size are kept only for a window that is not maximized; the height only with
    // stock shown, since the stockless layout fixes it at 267.
    if (!isMaximized()) {
        WriteIniString(
            iniPath(), u"Other"_qs, u"ColorHorizontal"_qs, chkSizeHor->isChecked() ? u"false"_qs : u"true"_qs);
        WriteIniString(iniPath(), u"Other"_qs, u"ColorSizeWidth"_qs, QString::number(width()));
        if (ShowStock)
            WriteIniString(iniPath(), u"Other"_qs, u"ColorSizeHeight"_qs, QString::number(height()));
    }
    TfrmDialogBase::done(result);
}

// Arrow keys stay in the data area (totals reachable, not editable). Enter and Tab move on to the next quantity
// (the entry table); only the OK button or its key confirms. A view closes on Enter without writing anything.
bool TfrmInputCS::eventFilter(QObject *watched, QEvent *event)
{
    auto *grid = qobject_cast<QTableWidget *>(watched);
    if (grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        int row = grid->currentRow();
        int column = grid->currentColumn();
        switch (key) {
        case Qt::Key_Right:
            // Right and Down can reach the totals column and row, but Left and Up stop at 1, so
            // the headings are never current.
            column = std::min(column + 1, grid->columnCount() - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Outside view mode, Enter goes to the base filter; in view mode it closes the dialog.
            if (Mode != 0)
                return TfrmDialogBase::eventFilter(watched, event);
            reject();
            return true;
        case Qt::Key_Left:
            column = std::max(column - 1, 1);
            break;
        case Qt::Key_Up:
            row = std::max(row - 1, 1);
            break;
        case Qt::Key_Down:
            row = std::min(row + 1, grid->rowCount() - 1);
            break;
        default:
            return TfrmDialogBase::eventFilter(watched, event);
        }
        grid->setCurrentCell(row, column);
        return true;
    }
    return TfrmDialogBase::eventFilter(watched, event);
}
