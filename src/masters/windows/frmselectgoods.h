// The goods chooser of documents and dialogs: several goods may be picked at once. Each pick goes to the
// owner's callback with whether the chooser stays open ("添加(&A)", one call per selected row in the order
// they were selected) or closes ("选中(&O)", Enter, double-click: the current row). The first filter matches
// code, name or bar code anywhere and stays in the filter field; later ones a code prefix, a name or a bar
// code, the kind preset to what the typed text matched. A store only chooses the
// stock shown, never which goods are listed.
#pragma once

#include "frmbase.h"

#include <functional>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

using GoodsPickedHandler = std::function<void(qint64 goodsId, bool stayOpen)>;

class TfrmSelectGoods_New : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmSelectGoods_New(tamsa::AppContext &context, GoodsPickedHandler picked, QWidget *owner = nullptr);
    bool InitForm() override;

    void btnSearchClick();
    void btnAddClick();
    void btnOKClick();
    void btnCancelClick();
    void btnAddNewClick();

    QString InitialFilter;
    QString StoreIdText; // empty: the stock of every store
    bool Accepted = false; // false once cancelled

    QLabel *lblFilter;
    QComboBox *cmbFilterField;
    QLineEdit *edtFilter;
    DataGrid *grdSelect;
    QLabel *lblHint; // never shown
    QPushButton *btnSearch, *btnAddNew, *btnAdd, *btnOK, *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static int filterKindFor(const tamsa::Result &rows, const QString &text);
    void showRows(const tamsa::Result &rows);
    qint64 goodsIdAt(int row) const;

    GoodsPickedHandler m_picked;
};

// Opens the chooser modally over `owner` with the typed text; the service AppContext::chooseGoods.
void ChooseGoods(tamsa::AppContext &context, QWidget *owner, const QString &text, const QString &storeId,
    const GoodsPickedHandler &picked);
