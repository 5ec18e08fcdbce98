// The small dialogs of the purchase and sales documents and transfers: the open-order chooser (purchase or sales
// orders of a partner), the purchase and sale choosers (a partner's bills in a period), the distribution chooser
// and the order entry, which proposes quantities to order from a store's stock and what it sold and bought in a
// period.
#pragma once

#include "frmbase.h"
#include "rowset.h"

class DataGrid;
class QComboBox;
class QDateEdit;
class QPushButton;

namespace tamsa::bills {
class BillDocument;
struct BillKind;
} // namespace tamsa::bills

// A source bill chosen from a grid: "确定", a double click or Enter in the grid return the current row's BillNo.
class TfrmSourceList : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmSourceList(tamsa::AppContext &context, const tamsa::bills::BillKind &kind, QWidget *owner = nullptr);

    qint64 PartnerId = 0;
    QString ChosenBillNo; // empty when cancelled

    DataGrid *grdList;
    QPushButton *btnOK, *btnCancel;

    void choose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Lists the bills again.
    virtual void query() = 0;
    const tamsa::bills::BillKind &m_kind;
};

class TfrmOrderList : public TfrmSourceList
{
    Q_OBJECT
public:
    // `kind` is the bill the order is taken over into (a purchase or a sale).
    TfrmOrderList(tamsa::AppContext &context, const tamsa::bills::BillKind &kind, QWidget *owner = nullptr);
    bool InitForm() override;
    QString OrderKind; // "进货订单" or "销售订单"

protected:
    void query() override;
};

class TfrmBuyList : public TfrmSourceList
{
    Q_OBJECT
public:
    TfrmBuyList(tamsa::AppContext &context, const tamsa::bills::BillKind &kind, QWidget *owner = nullptr);
    bool InitForm() override;

    QDateEdit *dbdtStartDate, *dbdtEndDate;
    QPushButton *btnQuery;

protected:
    void query() override;
};

// The client's sales of either kind in a period, for a sales return.
class TfrmSaleList : public TfrmBuyList
{
    Q_OBJECT
public:
    TfrmSaleList(tamsa::AppContext &context, const tamsa::bills::BillKind &kind, QWidget *owner = nullptr);
};

// "取配货单": the open lines of distributions from the sending store to the receiving one; returns the bill.
class TfrmMoveShopList : public TfrmSourceList
{
    Q_OBJECT
public:
    TfrmMoveShopList(tamsa::AppContext &context, const tamsa::bills::BillKind &kind, QWidget *owner = nullptr);
    bool InitForm() override;

    qint64 OutStoreId = 0, InStoreId = 0;

protected:
    void query() override;
};

// "订货录入": the rows of a store's stock with what was sold and bought in the period; the quantities typed in
// OrderQty go onto the order's lines ("添加到订单").
class TfrmBOrderInput : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmBOrderInput(tamsa::AppContext &context, tamsa::bills::BillDocument &document, QWidget *owner = nullptr);
    bool InitForm() override;

    QString BillNo;
    // Lines may be added only while the order is being edited.
    bool Editable = true;

    QDateEdit *dtpStartDate, *dtpEndDate;
    QComboBox *cmdStore;
    DataGrid *grdResult;
    QPushButton *btnQuery, *btnAdd, *btnExit;

    void query();
    void addToOrder();

private:
    tamsa::bills::BillDocument &m_doc;
};
