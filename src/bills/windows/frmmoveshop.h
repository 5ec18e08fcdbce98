// The distribution window: how many of each goods, colour and size the distributing store sends to each shop. The
// shops are the stores whose codes the head lists (codes naming no store are left out); each gets three columns,
// its stock and sell-through rate over the sales period (read-only) and the quantity to send, kept as the line's
// per-shop rows. "查询" proposes the lines: what the distributing store holds, narrowed by the two display
// conditions. A line's colour and size are chosen among its goods' own. A distribution changes no stock; transfers
// take from it.
#pragma once

#include "frmbill.h"

class QCheckBox;
class QPushButton;

class TfrmMoveShop : public TfrmBill
{
    Q_OBJECT
public:
    TfrmMoveShop(tamsa::AppContext &context, const tamsa::bills::BillWindowKind &declaration, QWidget *owner = nullptr);

    // The shops of the head's codes, in order, with their three columns each, filled from the per-shop rows.
    void resolveShops();
    // "查询": the lines proposed for the distributing store and the shops, each with the shops' figures.
    void proposeLines();
    // Each shop's stock and sell-through rate of line `row` over the sales period (while editing).
    void refreshFigures(int row);
    // The display conditions as one code: 1 hides goods no shop holds, 2 keeps goods a shop has sold.
    int selectType() const;

    struct Shop
    {
        qint64 storeId;
        QString name;
    };
    QList<Shop> Shops;
    QCheckBox *chkStockQty, *chkSaleQty;
    QPushButton *Button1;

    // A double-click in line `row`'s `field` while editing: refused with a warning until the distributing store,
    // the shops and the sales period are given; on the colour or size one of the goods' own colours or sizes is
    // chosen. False when the bill's own double-click is to run (the goods, the store).
    bool gridDoubleClicked(int row, const QString &field);

protected:
    void showDocument() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Line `row`'s figures and quantity for shop `shop` (0-based) into its per-shop row.
    void writeShopRow(int row, int shop);
    void shopCellEdited(int row, const QString &field);
};
