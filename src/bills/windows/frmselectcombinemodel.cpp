/*
 * A modal picker that shows the rows it is given, read-only, in seven fixed columns. OK or a
 * double-click accepts, and chosenRow then gives the index of the current row.
 */
#include "frmselectcombinemodel.h"

#include "datagrid.h"
#include "messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace tamsa;

TfrmSelectCombineModel::TfrmSelectCombineModel(RowSet models, QWidget *owner)
    : QDialog(owner)
    , DBGridEh1(new DataGrid(this))
    , btnOK(new QPushButton(u"确定"_qs, this))
    , btnCancel(new QPushButton(u"取消"_qs, this))
{
    setObjectName(u"TfrmSelectCombineModel"_qs);
    setWindowTitle(msg::CombineModelCaption);
    resize(640, 360);
    DBGridEh1->setObjectName(u"DBGridEh1"_qs);
    QList<ColumnSpec> columns;
    for (const auto &[field, title] : std::initializer_list<std::pair<QString, QString>> {{u"BillDate"_qs, u"日期"_qs},
             {u"BillNo"_qs, u"单据编号"_qs}, {u"GoodsName"_qs, u"货品名称"_qs}, {u"Unit1"_qs, u"单位"_qs},
             {u"Quantity"_qs, u"数量"_qs}, {u"EmployName"_qs, u"经手人"_qs}, {u"Memo"_qs, u"备注"_qs}}) {
        ColumnSpec c;
        c.field = field;
        c.title = title;
        c.readOnly = true;
        c.width = 85;
        columns << c;
    }
    DBGridEh1->setColumns(columns);
    // The grid takes the rows by move. The first row is made current so that OK without a click
    // picks row 0.
    DBGridEh1->setRows(std::move(models));
    DBGridEh1->setEditable(false);
    QTableView *view = DBGridEh1->view();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (DBGridEh1->rows().rowCount())
        view->setCurrentIndex(DBGridEh1->model()->index(0, 0));
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(msg::CombineModelNote, this));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // A double-click accepts the dialog just as OK does, with the clicked row current.
    connect(view, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmSelectCombineModel::chosenRow() const
{
    const int row = DBGridEh1->view()->currentIndex().row();
    // With no current row, for example an empty list, the result is 0, the same as choosing the
    // first row.
    return row < 0 ? 0 : row;
}
