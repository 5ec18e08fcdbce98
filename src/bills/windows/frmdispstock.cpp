/*
 * Builds a read-only table of one goods' stock in every store from the vstock view, ordered by
 * store code, with quantity and cost shown only when the caller allows it. The grid sizes the
 * window to its columns, and Enter closes it by accepting.
 */
#include "frmdispstock.h"

#include "messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace tamsa;

TfrmDispStock::TfrmDispStock(Connection &connection, qint64 goodsId, const QString &goodsText, bool costVisible,
    bool quantityVisible, QWidget *owner)
    : QDialog(owner)
    , grdStock(new QTableWidget(this))
{
    setObjectName(u"TfrmDispStock"_qs);
    setWindowTitle(msg::DispStockCaption);
    // One row per store that vstock lists for this goods; an unknown goods gives an empty table.
    const Result r = connection.exec(u"select StoreName, Quantity, CPrice from vstock where GoodsId = $1 "
                                     "order by StoreCode"_qs,
        {goodsId});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"货品："_qs + goodsText, this));
    grdStock->setObjectName(u"grdStock"_qs);
    grdStock->setColumnCount(3);
    grdStock->setHorizontalHeaderLabels({u"仓库名称"_qs, u"库存数量"_qs, u"成本单价"_qs});
    grdStock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStock->setRowCount(r.rowCount());
    // Stands in for quantity or cost when the caller says it may not be seen.
    const QString masked = u"******"_qs;
    for (int i = 0; i < r.rowCount(); ++i) {
        grdStock->setItem(i, 0, new QTableWidgetItem(r.text(i, 0)));
        grdStock->setItem(
            i, 1, new QTableWidgetItem(quantityVisible ? toDecimal(r.value(i, 1)).normalized().toString() : masked));
        grdStock->setItem(i, 2,
            new QTableWidgetItem(costVisible ? toDecimal(r.value(i, 2)).rounded(5).normalized().toString() : masked));
    }
    grdStock->resizeColumnsToContents();
    // The grid asks for the room its columns take, so the window opens wide enough for all three.
    grdStock->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    layout->addWidget(grdStock);
}

void TfrmDispStock::keyPressEvent(QKeyEvent *event)
{
    // Both Return and the keypad Enter accept; every other key, Escape included, gets QDialog's
    // usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        accept();
    else
        QDialog::keyPressEvent(event);
}
