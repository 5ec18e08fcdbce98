// The look-ups of a bill line's goods: its four sale prices to choose from, its stock per store with its cost
// price, and the latest prices paid for it with the bill's partner and with others. TfrmBill offers them from the
// grid's menu and by a double click.
#pragma once

#include "connection.h"
#include "pricehistory.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The four sale prices of one goods; a double click or any character key takes the current row's price.
class TfrmSeleSPrice : public QDialog
{
    Q_OBJECT
public:
    TfrmSeleSPrice(tamsa::Connection &connection, qint64 goodsId, QWidget *owner = nullptr);
    void choose(int row);

    QTableWidget *grdPrice;
    tamsa::Decimal ChosenPrice;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The stock per store and the cost price of one goods; cost and quantity show as "******" without the rights.
class TfrmDispStock : public QDialog
{
    Q_OBJECT
public:
    TfrmDispStock(tamsa::Connection &connection, qint64 goodsId, const QString &goodsText, bool costVisible,
        bool quantityVisible, QWidget *owner = nullptr);

    QTableWidget *grdStock;
};

// The latest prices of one goods: this partner's last one, then up to three other partners'; Enter closes.
class TfrmHistoryPrice : public QDialog
{
    Q_OBJECT
public:
    // `costVisible`: the goods' last purchase price is shown after its label.
    TfrmHistoryPrice(tamsa::Connection &connection, tamsa::bills::PriceSide side, qint64 goodsId, qint64 partnerId,
        bool costVisible, QWidget *owner = nullptr);

    QLabel *lblGoodsName, *lblLastBuyPrice;
    QTableWidget *grdList;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
