// The stock count window. "开始盘点" (the new button) opens a count of one store, of one goods category or all its
// goods, with the snapshot of its book stock; counts are typed and saved as often as wanted without touching stock;
// "审核盘点" audits the count, partly (goods not counted keep their stock) or fully (their stock goes to 0), and
// "取消盘点" throws it away. While a count is open the window shows it and no other can start. Everything goes
// through the count's engine (stockcheck.h).
#pragma once

#include "frmbill.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmCheckStock : public TfrmBill
{
    Q_OBJECT
public:
    TfrmCheckStock(
        tamsa::AppContext &context, const tamsa::bills::BillWindowKind &declaration, QWidget *owner = nullptr);

    bool InitForm() override;
    void SetBillState(int state) override;

    // Opens a count of `storeId` (goods of category `typeCode` exactly; all goods when empty) and edits it.
    void startCount(qint64 storeId, const QString &typeCode);
    // Audits the open count on show, saving it first while it is edited; `fullCount` zeroes the goods not counted.
    void auditCount(bool fullCount);
    // Asks, then throws the open count away with its snapshot.
    void cancelCount();
    // Every goods counted on two lines, the later line asking how (TfrmOptionsA_Chk): false when the save should
    // not go on (the grid is no longer being edited).
    bool resolveSameGoods();
    // "有盈亏的货品列表": the lines with a difference; "显示未盘点货品": the snapshot goods the saved count lacks.
    QDialog *differencesList();
    QDialog *uncountedList();

    bool NoOpenCheck = true;
    QLabel *lblStatus;
    QAction *N4, *N16;

protected:
    // The same goods counted on an earlier line: add to it, replace it, or drop this line.
    void quantityEntered(int row) override;

private:
    void refreshOpenCheck();
    QDialog *stockList(const QString &caption, tamsa::RowSet rows);
};

// "选择操作方式": two exclusive choices under a prompt or a group title, 确定 and 取消; Choice is 0 or 1 for the one
// taken, -1 when cancelled.
class CheckOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    CheckOptionsDialog(
        const QString &prompt, const QString &groupTitle, const QString &first, const QString &second, QWidget *owner);

    QRadioButton *rbFirst, *rbSecond;
    QPushButton *btnOK, *btnCancel;
    int Choice = -1;
};

// When a goods is counted twice: 0 adds to the earlier count, 1 replaces it.
class TfrmOptionsA_Chk : public CheckOptionsDialog
{
    Q_OBJECT
public:
    explicit TfrmOptionsA_Chk(QWidget *owner = nullptr);

    QRadioButton *rbAdd = rbFirst, *rbReplace = rbSecond;
};

// A read-only list of count lines (goods, book and counted quantity, difference, cost), cost columns masked
// without the right to see cost prices.
class TfrmStockList : public QDialog
{
    Q_OBJECT
public:
    TfrmStockList(const QString &caption, tamsa::RowSet rows, bool costVisible, QWidget *owner = nullptr);

    class DataGrid *grdList;
    QPushButton *btnClose;
};

// "选择盘点仓库和商品": the store to count and, optionally, the goods category code.
class TfrmSelectCheck : public QDialog
{
    Q_OBJECT
public:
    TfrmSelectCheck(tamsa::Connection &connection, QWidget *owner = nullptr);

    QComboBox *lkcmbStore;
    QLineEdit *edtGoodsTypeName;
    QPushButton *btnOK, *btnCancel;
    bool Confirmed = false;
    qint64 StoreId = 0;
    QString TypeCode;
};

// How to audit: 0 a partial count, 1 a full one.
class TfrmOptionsB_Chk : public CheckOptionsDialog
{
    Q_OBJECT
public:
    explicit TfrmOptionsB_Chk(QWidget *owner = nullptr);

    QRadioButton *rbPartial = rbFirst, *rbFull = rbSecond;
};
