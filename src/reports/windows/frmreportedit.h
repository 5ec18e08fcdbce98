// The template manager of one module: add (optionally from an existing template), design,
// delete, export and import the stored bytes unchanged, rename.
#pragma once

#include "reporthost.h"
#include "reportstore.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tamsa::reports {

class TfrmReportEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmReportEdit(ReportHost &host, ReportPrompts &prompts, QWidget *parent = nullptr);

    QString ModuleCode;
    QListWidget *grdList;
    QPushButton *spbAdd, *spbEdit, *spbDel, *btnExport, *btnImport, *SpeedButton1, *btnExit;

    // The list as shown: names in key order.
    QStringList names() const;

public slots:
    void InitForm();
    void spbAddClick();
    void spbEditClick();
    void spbDelClick();
    void btnExportClick();
    void btnImportClick();
    void SpeedButton1Click();

private:
    const ReportEntry *current() const;
    void reload(int selectRptId = 0);
    bool nameFree(const QString &name, int exceptRptId);

    ReportHost &m_host;
    ReportPrompts &m_prompts;
    QList<ReportEntry> m_rows;
};

} // namespace tamsa::reports
