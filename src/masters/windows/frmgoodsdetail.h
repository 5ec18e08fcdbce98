// The goods dialog: the declared fields on their pages, and what goods need of their own. The colour/size
// option switches the group boxes (a group the option does not use becomes -1); once bills use the goods its
// unit rate, option, groups and stock flag are locked. A code or bar code another goods has is warned about
// when the field is left. A save writes the goods, their colour/size bar codes and the edit record in one
// transaction (new goods through InsertGoods, as imported ones) and offers to copy the goods; F8 copies
// without code and bar code. "打条码" lists the bar codes for labels; the stock page shows each store's
// quantity, read-only.
#pragma once

#include "frmaddeditbase.h"

class DataGrid;

class TfrmGoodsDetail : public TfrmAddEditBase
{
    Q_OBJECT
public:
    TfrmGoodsDetail(tamsa::AppContext &context, const MasterDeclaration &declaration, QWidget *owner = nullptr);

    // F8: a new record with the current one's values, its code and bar code left empty.
    void copyRecord();
    void printBarCodes();

    DataGrid *grdStock;
    QPushButton *btnPrint;
    QPushButton *spCopy;

protected:
    void recordLoaded(const tamsa::Result &row) override;
    bool checkRecord() override;
    tamsa::SaveResult writeRecord(std::optional<qint64> key, const tamsa::FieldValues &values) override;
    void afterSaved(qint64 key, bool added) override;

private:
    void applyOption();
    void warnIfTaken(const QString &column);
    void fillStock(qint64 goodsId);
    bool m_locked = false;
};
