/*
 * Lists one goods item's bar codes with colour, size, goods code and name and four sale prices, in
 * an editable grid whose only writable column is the print count Num. Rows can be removed from the
 * grid, exported to xlsx or printed. The print menu offers the stored templates plus a generated
 * standard template. reportData expands each row into as many label rows as its count. The price
 * columns are masked without the Price right, and the report carries the Price and CPrice rights
 * so its templates can do the same.
 */
#include "frmbarcodelist.h"

#include "datagrid.h"
#include "errorguard.h"
#include "filedialogs.h"
#include "gridexport.h"
#include "messages.h"
#include "moduletemplate.h"
#include "printmenu.h"
#include "showmsg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace tamsa;
using namespace tamsa::reports;

namespace {
const QString NumField = u"Num"_qs;
const QString StandardItem = u"Standard"_qs;
} // namespace

TfrmBarCodeList::TfrmBarCodeList(AppContext &context, qint64 goodsId, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , DBGridEh1(new DataGrid(this))
    , btnDel(new QPushButton(msg::BarCodeDeleteRows, this))
    , btnEditReport(new QPushButton(msg::BarCodeReports, this))
    , btnPrint(new QPushButton(msg::BarCodePrint, this))
    , btnExport(new QPushButton(msg::BarCodeExport, this))
    , ppmPrint(new QMenu(this))
    , prompts(&defaultPrompts())
    , m_goodsId(goodsId)
{
    ModuleCode = u"frmBarCodeList"_qs;
    setWindowTitle(msg::BarCodeListCaption);
    DBGridEh1->setObjectName(u"DBGridEh1"_qs);
    btnEditReport->setObjectName(u"btnEditReport"_qs);
    // Columns are read-only unless stated otherwise; only Num passes false, so the print count is
    // the one editable cell.
    const auto column = [](const QString &field, const QString &title, int width, bool readOnly = true) {
        ColumnSpec c;
        c.field = field;
        c.title = title;
        c.width = width;
        c.readOnly = readOnly;
        return c;
    };
    QList<ColumnSpec> columns {column(u"BarCode"_qs, u"条形码"_qs, 130), column(u"ColorName"_qs, u"颜色"_qs, 70),
        column(u"SizeName"_qs, u"尺码"_qs, 60), column(NumField, u"打印数"_qs, 60, false),
        column(u"GoodsCode"_qs, u"货品代码"_qs, 80), column(u"GoodsName"_qs, u"货品名称"_qs, 130)};
    // Adds the SPrice1 to SPrice4 columns, titled 销售价1 to 销售价4.
    for (int i = 1; i <= 4; ++i)
        columns << column(u"SPrice%1"_qs.arg(i), u"销售价%1"_qs.arg(i), 70);
    DBGridEh1->setColumns(columns);
    DBGridEh1->setEditable(true);
    DBGridEh1->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDel);
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnEditReport);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(btnDel, &QPushButton::clicked, this, [this] { deleteRows(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { guarded([this] { exportRows(); }); });
    connect(btnEditReport, &QPushButton::clicked, this, [this] {
        guarded([this] { ppmPrint->popup(btnEditReport->mapToGlobal(QPoint(0, btnEditReport->height()))); });
    });
}

bool TfrmBarCodeList::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    // The query itself gives every bar code a print count of 1. The left joins keep bar codes
    // whose colour, size or goods row is missing, with null names, and rows are ordered by colour
    // code, then size code.
    const Result r = connection().exec(
        u"select d.Code as GoodsCode, d.Name as GoodsName, d.SPrice1, d.SPrice2, d.SPrice3, d.SPrice4, a.BarCode, "
        "b.Name as ColorName, c.Name as SizeName, 1 as Num from B_CSBarCode a "
        "left join B_Color b on a.ColorId = b.ColorId left join B_Size c on a.SizeId = c.SizeId "
        "left join B_Goods d on a.GoodsId = d.GoodsId where a.GoodsId = $1 order by b.Code, c.Code"_qs,
        {m_goodsId});
    DBGridEh1->setRows(RowSet::fromResult(r));
    if (!HasModuleRight(u"Price"_qs))
        DBGridEh1->setMasked({u"SPrice1"_qs, u"SPrice2"_qs, u"SPrice3"_qs, u"SPrice4"_qs});
    buildMenu();
    return true;
}

void TfrmBarCodeList::buildMenu()
{
    // Every menu item, stored or generated, goes through printItem inside guarded().
    const auto onClick = [this](QAction *a) { guarded([this, a] { printItem(a); }); };
    BuildPrintMenu(ppmPrint, *this, onClick);
    // The generated template heads the menu unless one of that name has been stored.
    for (QAction *a : ppmPrint->actions())
        if (a->text() == msg::RptStandardName)
            return;
    auto *standard = new QAction(msg::RptStandardName, ppmPrint);
    standard->setObjectName(StandardItem);
    connect(standard, &QAction::triggered, ppmPrint, [standard, onClick] { onClick(standard); });
    // On an empty menu, value(0) is null and insertAction with a null position appends, so the
    // standard item comes first either way.
    ppmPrint->insertAction(ppmPrint->actions().value(0), standard);
}

void TfrmBarCodeList::deleteRows()
{
    QList<int> rows;
    for (const QModelIndex &i : DBGridEh1->view()->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && DBGridEh1->view()->currentIndex().isValid())
        rows << DBGridEh1->view()->currentIndex().row();
    // Rows are removed from the highest index down, so each removal leaves the indexes still to be
    // removed in place; with rows 2 and 5 selected, 5 goes first. With no selection the current
    // row is removed, and with neither nothing changes. Only the grid's rows change, not the
    // database.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    RowSet kept = DBGridEh1->rows();
    for (const int r : rows)
        kept.removeRow(r);
    DBGridEh1->setRows(std::move(kept));
}

void TfrmBarCodeList::exportRows()
{
    if (DBGridEh1->rows().rowCount() == 0) {
        ShowMsg(msg::BaseNoExportData, MsgNotice);
        return;
    }
    const QString path = chooseSaveFile(this, msg::BarCodeExportTitle, u"Excel (*.xlsx)"_qs);
    if (path.isEmpty())
        return;
    QString error;
    if (!exportToXlsx(*DBGridEh1->model(), path, &error))
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}

const ReportData &TfrmBarCodeList::reportData()
{
    // Each row as many times as its labels, in bar-code order.
    const RowSet &rows = DBGridEh1->rows();
    // Each call replaces the previous report data, so a reference returned by an earlier call no
    // longer points at live data.
    m_data = std::make_unique<MemoryReportData>();
    QStringList fields;
    for (int c = 0; c < rows.columnCount(); ++c)
        fields << rows.columnName(c);
    MemoryDataSet &set = m_data->add(Data1, fields);
    QList<int> order;
    for (int r = 0; r < rows.rowCount(); ++r)
        order << r;
    // stable_sort keeps the grid order for equal bar codes. The comparison is on text, so "100"
    // sorts before "99".
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return rows.text(a, u"BarCode"_qs) < rows.text(b, u"BarCode"_qs); });
    for (const int r : order) {
        // A Num of 0, a negative Num or text that is not a number gives no label rows; a Num of 3
        // gives three rows.
        const qint64 copies = rows.text(r, NumField).toLongLong();
        for (qint64 i = 0; i < copies; ++i) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<size_t>(rows.columnCount()));
            for (int c = 0; c < rows.columnCount(); ++c)
                row.push_back(fields[c] == NumField ? SqlValue(qint64(1)) : rows.value(r, c));
            set.addRow(std::move(row));
        }
    }
    for (int i = 1; i <= 4; ++i)
        set.setFieldRight(u"SPrice%1"_qs.arg(i), FieldRight::Price);
    m_data->setRight(u"Price"_qs, HasModuleRight(u"Price"_qs));
    m_data->setRight(u"CPrice"_qs, HasModuleRight(u"CPrice"_qs));
    return *m_data;
}

void TfrmBarCodeList::SetReportVariables(ReportVariables &variables)
{
    variables.setText(u"操作员"_qs, context().session.operatorName);
}

void TfrmBarCodeList::printItem(QAction *item)
{
    // Stored templates print through PrintTemplate, and the menu is rebuilt after each one; only
    // the generated standard item reaches the code below.
    if (item->objectName() != StandardItem) {
        tamsa::reports::PrintTemplate(
            *this, item, ppmPrint, [this](QAction *a) { guarded([this, a] { printItem(a); }); }, *prompts);
        buildMenu();
        return;
    }
    const ReportData &rows = reportData();
    // With no label rows, because there are no rows or every count is 0, nothing is printed and
    // nothing is said.
    if (rows.dataSet(Data1)->rowCount() == 0)
        return;
    ReportVariables variables;
    SetReportVariables(variables);
    const PreparedReport report
        = layoutReport(StandardTemplateFromColumns(msg::BarCodeListCaption, DBGridEh1->columns()), rows, variables);
    if (previewBeforePrint())
        prompts->preview(this, report);
    else
        prompts->printDirect(report);
}
