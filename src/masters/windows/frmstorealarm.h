// Stock alarm settings of one store: an upper and a lower limit per goods, colour and size. The store is
// chosen first ("请选择仓库！" otherwise); a goods-name filter narrows the list. "修改" opens the list for
// editing with an empty row at the end: typing in the goods code finds the goods (one match at once, else
// the goods chooser), a double-click on the colour or size chooses among the goods' own. Limits below zero
// or crossed are refused and set to 0; a goods, colour and size listed twice is removed again. "删除"
// deletes a row's setting at once; "保存" replaces the store's settings shown (only the filtered goods when
// a filter is applied) in one transaction. A row without colour or size is not saved. "打印" prints the rows
// shown through the module's templates, with the store as the condition.
#pragma once

#include "frmbase.h"

#include <memory>

namespace tamsa::reports {
class GridPrinting;
}

class DataGrid;
class QLineEdit;
class QPushButton;

class TfrmStoreAlarm : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmStoreAlarm(tamsa::AppContext &context, QWidget *owner = nullptr);
    ~TfrmStoreAlarm() override;

    void chooseStore();
    // Chooses the store directly (the chooser's result).
    void setStore(qint64 storeId, const QString &name);
    void applyFilter();
    void startEdit();
    void deleteRow();
    bool save();
    void GoodsPicked(int goodsId) override;
    // The colour (size) chooser of the current row's goods.
    void chooseColorOrSize(bool color);

    QLineEdit *edtStore, *edtGoodsName;
    DataGrid *grdStoreAlarm;
    QPushButton *tbEdit, *tbDel, *tbSave, *tbPrint, *tbClose;
    tamsa::reports::GridPrinting &printing() { return *m_printing; }
    qint64 StoreId = 0;

private:
    void reload();
    void cellEdited(int row, const QString &field);
    bool removeDuplicate(int row);
    void setEditing(bool on);
    void touch(); // the grid shows the row set's changes
    QLineEdit *m_typed; // what was typed as a goods code, for the goods look-up
    QString m_filter; // the goods-name filter last applied
    bool m_editing = false;
    bool m_inEdit = false;
    std::unique_ptr<tamsa::reports::GridPrinting> m_printing;
};
