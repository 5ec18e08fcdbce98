/*
 * Adds the bill window's file functions to its function menu: exporting the detail grid to an xlsx
 * workbook, exporting barcode labels for kinds that declare them, and reading or writing a
 * collector text file of code,quantity lines. Each action runs inside guarded and asks for a path
 * first, and an empty path from a cancelled dialog does nothing. Import feeds every usable line
 * through the barcode and quantity boxes and barcodeQtyEntered, the same path as a typed entry.
 */
#include "billlabels.h"
#include "datagrid.h"
#include "errorguard.h"
#include "filedialogs.h"
#include "frmbill.h"
#include "gridexport.h"
#include "messages.h"
#include "showmsg.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QScopeGuard>

using namespace tamsa;
using namespace tamsa::bills;

void TfrmBill::buildFileMenus()
{
    // The barcode export exists only for kinds with barcodeLabels; adding the action to the window
    // as well as to the menu makes Ctrl+B work without opening the menu.
    if (m_decl.barcodeLabels) {
        mnuExportBarcode = new QAction(u"导出条码到EXCEL"_qs, this);
        mnuExportBarcode->setObjectName(u"mnuExportBarcode"_qs);
        mnuExportBarcode->setShortcut(QKeySequence(u"Ctrl+B"_qs));
        addAction(mnuExportBarcode);
        ppmFunction->addSeparator();
        ppmFunction->addAction(mnuExportBarcode);
        connect(mnuExportBarcode, &QAction::triggered, this, [this] { guarded([this] { exportBarcodes(); }); });
    }
    mnuExportDetail->setObjectName(u"mnuExportDetail"_qs);
    mnuExportDetail->setShortcut(QKeySequence(u"Alt+E"_qs));
    addAction(mnuExportDetail);
    ppmFunction->addAction(mnuExportDetail);
    connect(mnuExportDetail, &QAction::triggered, this, [this] {
        guarded([this] {
            // Export is refused unless at least one line holds goods, so a grid of blank rows
            // alone counts as empty.
            bool any = false;
            for (int row = 0; row < m_doc->lines().rowCount(); ++row)
                any = any || m_doc->lineHasGoods(row);
            if (!any) {
                ShowMsg(msg::BaseNoExportData, MsgNotice);
                return;
            }
            const QString path = chooseSaveFile(this, u"导出文件"_qs, u"Excel (*.xlsx)"_qs);
            if (!path.isEmpty())
                exportDetail(path);
        });
    });
    mnuImportCheck->setObjectName(u"mnuImportCheck"_qs);
    mnuExportCheck->setObjectName(u"mnuExportCheck"_qs);
    ppmFunction->addSeparator();
    ppmFunction->addAction(mnuImportCheck);
    ppmFunction->addAction(mnuExportCheck);
    connect(mnuImportCheck, &QAction::triggered, this, [this] {
        guarded([this] {
            const QString path = chooseOpenFile(this, mnuImportCheck->text(), msg::BillCheckFileFilter);
            if (!path.isEmpty())
                importCollectorFile(path);
        });
    });
    connect(mnuExportCheck, &QAction::triggered, this, [this] {
        guarded([this] {
            const QString path = chooseSaveFile(this, mnuExportCheck->text(), msg::BillCheckFileFilter);
            if (!path.isEmpty())
                exportCollectorFile(path);
        });
    });
}

void TfrmBill::exportDetail(const QString &path)
{
    // The suffix is added unless already present in any case: "a" becomes "a.xlsx", while "b.XLSX"
    // stays as it is.
    const QString target = path.endsWith(u".xlsx"_qs, Qt::CaseInsensitive) ? path : path + u".xlsx"_qs;
    // Blank lines are dropped so the workbook holds only real lines; pad() and the second
    // refreshGrid restore the blank rows whether or not the export worked, before any error is
    // shown.
    m_doc->removeBlankLines();
    refreshGrid();
    QString error;
    const bool ok = exportToXlsx(*gdDetail->model(), target, &error);
    m_doc->pad();
    refreshGrid();
    if (!ok)
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}

void TfrmBill::importCollectorFile(const QString &path)
{
    mnuBarCodeInput->setChecked(true);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowMsg(msg::ImportFailed + file.errorString(), QString(), MsgError);
        return;
    }
    // The grid is disabled while lines are fed in; the scope guard enables it again on every way
    // out, including an exception from barcodeQtyEntered.
    gdDetail->setEnabled(false);
    const auto enable = qScopeGuard([this] { gdDetail->setEnabled(true); });
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        // Each line is read as "code,quantity": "6901,3" gives code 6901 and quantity 3. A line
        // without a comma has an empty code and is skipped, as is a line whose quantity does not
        // parse as a decimal.
        const qsizetype comma = line.indexOf(u',');
        const QString code = comma < 0 ? QString() : line.left(comma).trimmed();
        const QString quantity = comma < 0 ? line.trimmed() : line.mid(comma + 1).trimmed();
        if (code.isEmpty() || quantity.isEmpty() || !Decimal::parse(quantity))
            continue;
        edtBarCode->setText(code);
        edtQty->setText(quantity);
        barcodeQtyEntered();
    }
    // Lines entered before a read error stay in the bill; the error is reported after them.
    if (file.error() != QFileDevice::NoError)
        ShowMsg(msg::ImportFailed + file.errorString(), QString(), MsgError);
}

void TfrmBill::exportCollectorFile(const QString &path)
{
    // ".txt" is always appended, unlike exportDetail's check: "count" is written as "count.txt".
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file
    // untouched.
    QSaveFile file(path + u".txt"_qs);
    QByteArray text;
    for (const QString &line : m_doc->collectorLines())
        text += line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        ShowMsg(msg::BillExportCheckFailed + file.errorString(), QString(), MsgError);
}

void TfrmBill::exportBarcodes()
{
    QString refusal;
    const RowSet labels = BillLabels(*m_doc, &refusal);
    // A refusal from BillLabels is shown in preference to the empty case; either way no file
    // dialog opens.
    if (!refusal.isEmpty() || labels.rowCount() == 0) {
        ShowMsg(refusal.isEmpty() ? msg::BaseNoExportData : refusal, MsgNotice);
        return;
    }
    const QString path = chooseSaveFile(this, msg::BarCodeExportTitle, u"Excel (*.xlsx)"_qs, u".xlsx"_qs);
    QString error;
    if (!path.isEmpty() && !ExportLabels(labels, path, &error))
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}
