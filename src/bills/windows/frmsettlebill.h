// The payment and receipt windows: a head with the partner, the style, the account and the amount, and the bills
// the money settles as lines. The operator picks open bills (TfrmSettlePick), lets the amount be spread over them
// from the first (autoAllocate) or types each line's amount, never more than is open on that bill. Saving,
// deleting and reversing go through the document engine like every bill.
#pragma once

#include "frmbillbase.h"

#include <QDialog>

class QTableWidget;
class QPushButton;

// The open bills of one partner, each with a "选择" mark; OK hands back the marked ones in list order.
class TfrmSettlePick : public QDialog
{
    Q_OBJECT
public:
    // `pay`: the supplier's purchase-side bills; else the client's sales-side bills.
    TfrmSettlePick(tamsa::Connection &connection, bool pay, qint64 partnerId, QWidget *owner = nullptr);

    void toggle(int row);
    void selectAll(bool on);
    // The marked bills: BillType, BillNo, BillDate, TotalAmount, TakeAmount and the open amount.
    const std::vector<tamsa::bills::Row> &picked() const { return m_picked; }

    QTableWidget *grdList;
    QPushButton *spbAllSelect, *spbAllClear, *spbOK, *spbCancel;

private:
    void confirm();

    std::vector<tamsa::bills::Row> m_rows, m_picked;
};

class TfrmSettleBill : public TfrmBillBase
{
    Q_OBJECT
public:
    TfrmSettleBill(
        tamsa::AppContext &context, const tamsa::bills::BillWindowKind &declaration, QWidget *owner = nullptr);

    // Opened for one bill (SourceBillNo: a purchase's "付款", a sale's "收款"), it starts a new bill settling it.
    bool InitForm() override;
    void SetBillState(int state) override;
    void SetFooters() override;

    bool isPayment() const { return BillID == QStringLiteral("Pay"); }
    QString openColumn() const;
    // The picker on the head's partner; the marked bills become lines.
    void pickBills();
    // Appends a line for a bill already chosen.
    void addBillLine(const tamsa::bills::Row &bill);
    // Spreads the head's amount over the lines from the first: each takes what is open on it until none is left.
    void autoAllocate();
    // Whether `amount` may be set against line `row`: at most what is open (at least, for a return's negative).
    bool amountAllowed(int row, const tamsa::Decimal &amount) const;
    // Starts a new bill settling purchase (sale on account) `billNo`: its partner and one line for it.
    void startFor(const QString &billNo);
    void saveBill();
    void deleteBill();
    void makeRedBill();

protected:
    void showDocument() override;
    void headChoiceChanged(const tamsa::bills::HeadField &field) override;

private:
    tamsa::bills::Bill toBill() const;
    int rowOfBillFree();
};
