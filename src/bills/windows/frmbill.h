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
    // The colour-size matrix of line `row` on `column` (empty: the quantity entered); on OK the line's entered
    // quantity is the matrix's total. The declaration's matrix views open read-only.
    void OpenMatrix(int row, const QString &column = QString());
    int MatrixMode(int row) const;
    // The chooser of the line name `name` (a category, a department) for line `row`; the choice writes its id
    // and name, nothing chosen clears both.
    void PickLineName(int row, const tamsa::bills::LineName &name);
    // Shows line `row` in the first or second unit (a chooser of the goods' two units).
    void SelectLineUnit(int row);
    // The bar-code entry's Enter in the quantity: checks, then adds the bar code to the bill.
    void barcodeQtyEntered();
    // "选订单" / "选进货单" / "取订单" / "选销售单": a source bill of the supplier or client chosen, its open lines
    // appended.
    void takeOverSource();
    // "配货单": the open lines of a chosen distribution from the sending to the receiving store.
    void takeDistribution();
    // "付款" / "收款": the payment (receipt) window settling the purchase (sale) on show, unless it is unsaved or
    // fully settled; the bill is shown again afterwards.
    void settleBill();
    // "订货": the order entry dialog.
    void orderEntry();
    // A data-collector file ("bar code,quantity" lines) entered as bar codes; lines without both parts or with a
    // quantity that is not a number are skipped.
    void importCollectorFile(const QString &path);
    // The bill's colour-size rows as a data-collector file at `path` + ".txt".
    void exportCollectorFile(const QString &path);
    // The goods' four sale prices to choose from for line `row` (TfrmSeleSPrice); the chosen one, in the line's
    // unit, becomes its price. Nothing unless the line has goods and is being edited.
    void SelectSalePrice(int row);
    // The stock per store and the cost price of line `row`'s goods (TfrmDispStock), masked without the rights.
    QDialog *LookStock(int row);
    // The latest prices of line `row`'s goods with the bill's supplier or client and with others
    // (TfrmHistoryPrice); null, after a notice when the partner is missing.
    QDialog *LookPrice(int row);
    // The lines with goods, as the grid shows them, into a spreadsheet at `path` (".xlsx" added when missing).
    void exportDetail(const QString &path);
    // "导出条码到EXCEL": the bill's bar-code labels, one row per piece, into a spreadsheet the operator names.
    void exportBarcodes();
    void saveBill();
    void deleteBill();
    void makeRedBill();
    void setShowStyle(ShowStyle style);
    ShowStyle showStyle() const { return m_style; }

    QAction *mnuBarCodeInput, *mnuImportCheck, *mnuExportCheck, *mnuExportDetail;
    QAction *mnuLookStock = nullptr; // kinds that show it: the stock per store and the cost price of a line's goods
    QAction *mnuLookPrice = nullptr; // the same kinds: the latest prices of a line's goods
    QAction *mnuSelePrice = nullptr; // sales kinds: one of the goods' four sale prices into the line
    QAction *mnuExportBarcode = nullptr; // the purchase: its bar-code labels into a spreadsheet
    QAction *mnuSizeHorizontal, *mnuColorHorizontal, *mnuTotalColorSize;
    QLabel *lblBarCode, *lblQty;
    QLabel *lblClientArrear = nullptr; // what the client owes (sales on account)
    // The sales: the total's label, double-clicked while editing, opens the total to price the lines to.
    QLabel *Label11 = nullptr;
    QLineEdit *dbeAmount = nullptr;
    QLineEdit *edtBarCode, *edtQty;
    QCheckBox *chkNoInputQty;

public slots:
    void reject() override;

protected:
    // The entered quantity of line `row` was typed or set in the matrix (a count checks for the same goods twice).
    virtual void quantityEntered(int /*row*/) { }
    void showDocument() override;
    void headChoiceChanged(const tamsa::bills::HeadField &field) override;
    void lookupHead(const tamsa::bills::HeadField &field) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFooter();
    // The grid menu's look-ups of a line's goods (frmbilllookups.cpp) and its files (frmbillfiles.cpp).
    void buildLookUpMenus();
    void buildFileMenus();
    // The total that prices a sale's lines (frmbilltotal.cpp): opened by a double click on its label, applied and
    // closed again when it is left.
    void buildTotalPricing();
    void openTotal();
    void totalEntered();
    void refreshClientArrear();
    void cellEdited(int row, const QString &field);
    // SupplierId or ClientId: the partner column of the head, empty when it has none.
    QString partnerColumn() const;
    void openLookUp(QDialog *dialog);
    void toggleBarcodeInput(bool on);
    void buildAcrossRows();
    QString fieldAt(const QModelIndex &index) const;
    bool csGoods(int row) const;
    // The line name of `field` that a chooser fills (a category), null for other columns.
    const tamsa::bills::LineName *chooserName(const QString &field) const;
    // A column whose colour-size figures open in the matrix: the entered quantity or one of the views.
    bool matrixColumn(const QString &field) const;
    // A typed head value was left: the declaration's headEdited against the value last seen.
    void headEditFinished(const tamsa::bills::HeadField &field);

    QHash<QString, tamsa::SqlValue> m_headSeen; // typed head values as last shown or accepted
    bool m_inHeadEdit = false;
    bool m_totalOpen = false;

    ShowStyle m_style = ShowStyle::Totals;
};

// The bill window of a module code ("frmBuy"…), or null for a kind without a declaration.
QDialog *CreateBillWindow(tamsa::AppContext &context, const QString &moduleCode, QWidget *owner = nullptr);
// The same on the stored bill `billNo` (what AppContext::billWindow gives).
QDialog *CreateStoredBillWindow(
    tamsa::AppContext &context, const QString &moduleCode, const QString &billNo, QWidget *owner = nullptr);
