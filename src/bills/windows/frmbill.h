// The editable bill: goods lines entered by code, chooser or bar code (composed colour-size bar codes included),
// default prices, amounts and discounts, second-unit lines, the colour-size matrix, three display modes, line
// deletion, and the save, delete and reverse actions, all through the one document engine. A kind is a
// declaration (billwindowkind.h); CreateBillWindow makes the window of a module code.
#pragma once

#include "frmbillbase.h"

class QAction;
class QCheckBox;
class QLabel;

class TfrmBill : public TfrmBillBase
{
    Q_OBJECT
public:
    enum class ShowStyle { Totals, ColorsAcross, SizesAcross };

    TfrmBill(tamsa::AppContext &context, const tamsa::bills::BillWindowKind &declaration, QWidget *owner = nullptr);

    bool InitForm() override;
    void SetBillState(int state) override;

    // The code or name typed into line `row`: exact code, bar code or name, else the goods chooser.
    void LookupGoodsLine(int row, const QString &text);
    // The colour-size matrix of line `row`; on OK the line's quantity is the matrix's total.
    void OpenMatrix(int row);
    int MatrixMode(int row) const;
    // Shows line `row` in the first or second unit (a chooser of the goods' two units).
    void SelectLineUnit(int row);
    // The bar-code entry's Enter in the quantity: checks, then adds the bar code to the bill.
    void barcodeQtyEntered();
    // "选订单" / "选进货单": a source bill of the supplier chosen, its open lines appended.
    void takeOverSource();
    // "付款": the payment window for this purchase, unless it is unsaved or fully paid.
    void payBill();
    // "订货": the order entry dialog.
    void orderEntry();
    void saveBill();
    void deleteBill();
    void makeRedBill();
    void setShowStyle(ShowStyle style);
    ShowStyle showStyle() const { return m_style; }

    QAction *mnuBarCodeInput;
    QAction *mnuSizeHorizontal, *mnuColorHorizontal, *mnuTotalColorSize;
    QLabel *lblBarCode, *lblQty;
    class QLineEdit *edtBarCode, *edtQty;
    QCheckBox *chkNoInputQty;

public slots:
    void reject() override;

protected:
    void showDocument() override;
    void headChoiceChanged(const tamsa::bills::HeadField &field) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFooter();
    void cellEdited(int row, const QString &field);
    void toggleBarcodeInput(bool on);
    void buildAcrossRows();
    QString fieldAt(const QModelIndex &index) const;
    bool csGoods(int row) const;

    ShowStyle m_style = ShowStyle::Totals;
};

// The bill window of a module code ("frmBuy"…), or null for a kind without a declaration.
QDialog *CreateBillWindow(tamsa::AppContext &context, const QString &moduleCode, QWidget *owner = nullptr);
