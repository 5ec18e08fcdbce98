// "显示库存及成本价": the stock of one goods in each store with its cost price, read-only; quantity and cost show as
// "******" without their rights. The columns are as wide as their contents and the window as wide as the columns,
// so no figure is cut. Enter closes it.
#pragma once

#include "connection.h"

#include <QDialog>

class QTableWidget;

class TfrmDispStock : public QDialog
{
    Q_OBJECT
public:
    TfrmDispStock(tamsa::Connection &connection, qint64 goodsId, const QString &goodsText, bool costVisible,
        bool quantityVisible, QWidget *owner = nullptr);

    QTableWidget *grdStock;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
