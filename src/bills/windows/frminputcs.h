// "货品明细": the quantities of one goods line by colour and size, typed into a matrix of the goods' colour group
// by its size group, with the stock of each colour and size beside each cell and in a grid below. Headings keep
// their colour and size ids, so two members with the same name never share a row; the rows of the bill's
// colour-size set are changed only on OK. Orientation and size persist in Connection.ini ("Other").
#pragma once

#include "frmbase.h"
#include "rowset.h"

#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

class TfrmInputCS : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmInputCS(tamsa::AppContext &context, QWidget *owner = nullptr);
    // The matrix of `goodsId` holding `quantities` (ColorId, SizeId, Quantity), view-only and without stock, titled
    // `title`: what a report shows of a row's goods. It keeps its own copy of the rows.
    static TfrmInputCS *viewOf(tamsa::AppContext &context, QWidget *owner, qint64 goodsId,
        const tamsa::RowSet &quantities, const QString &title);
    bool InitForm() override;

    int Mode = 1; // 0 view, 1 new or reversing bill, 2 stored bill changed, 3 a line copied from a source document
    QString BillNo;
    qint64 ItemNo = 0;
    qint64 GoodsId = 0;
    tamsa::RowSet *QtyDataSet = nullptr; // the bill's colour-size rows (ItemNo, ColorId, SizeId, names, quantity)
    bool ShowStock = true;
    qint64 StoreId = -1; // -1: every store together
    QString QtyField; // empty: "Quantity"
    bool Confirmed = false;
    tamsa::Decimal Total;

    QTableWidget *grdEditQty;
    QTableWidget *grdStock;
    QWidget *pnlStock;
    QLabel *Label1;
    QCheckBox *chkSizeHor;
    QPushButton *btnOK, *btnCancel;

    // Writes the typed cells back into QtyDataSet and closes (OK).
    void confirm();
    // The grid cell of a colour and size (-1, -1 when not shown).
    QPoint cellOf(qint64 colorId, qint64 sizeId) const;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Member
    {
        qint64 id;
        QString name;
    };
    using Key = std::pair<qint64, qint64>; // colour, size
    void layoutGrids();
    void harvest();
    void recalcTotals();
    bool dataCell(int row, int column) const;
    Key keyOf(int row, int column) const;
    bool editable(int row, int column) const;
    int findRow(const Key &key) const;

    std::vector<Member> m_colors, m_sizes;
    std::map<Key, QString> m_typed;
    std::map<Key, tamsa::Decimal> m_stock;
    tamsa::RowSet m_viewed;
};
