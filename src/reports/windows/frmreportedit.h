// The template manager of one module: add (optionally from an existing template), design,
// delete, export and import the stored bytes unchanged, rename. A dialog form on the calling
// window's context and module code: it lists that module's templates, enters and leaves the
// system log under that module's name, and keeps its own caption "报表编辑".
#pragma once

#include "frmbase.h"
#include "reporthost.h"
#include "reportstore.h"

class QListWidget;
class QPushButton;

namespace tamsa::reports {

class TfrmReportEdit : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmReportEdit(ReportHost &host, ReportPrompts &prompts, QWidget *parent = nullptr);

    QListWidget *grdList;
    QPushButton *spbAdd, *spbEdit, *spbDel, *btnExport, *btnImport, *SpeedButton1, *btnExit;

    // The list as shown: names in key order.
    QStringList names() const;

    // The common set-up, then the module's templates.
    bool InitForm() override;

public slots:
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
