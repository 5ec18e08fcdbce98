/*
 * Manages one module's stored report templates in a dialog that shows their names in a list beside
 * a column of buttons. Each button and a double-click run through guarded, so a database fault is
 * shown while the list stays as it was. Adding and editing hand a template to m_prompts.design
 * with a save callback, which checks that the name is free and then inserts or updates the row.
 * Every change ends in reload, which reads the list again and reselects the affected row by its
 * id. Pointers from current() point into m_rows, so slots copy the id before anything can reload.
 */
#include "frmreportedit.h"

#include "errorguard.h"
#include "messages.h"
#include "showmsg.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tamsa::reports {

namespace {

// Database faults of the manager are shown, never dropped; the list stays as it was. A lost
// connection goes on to the program's policy.
template<typename F>
void guarded(F &&f)
{
    // Only DbError is caught: rethrowIfLost runs first, so a lost connection leaves this handler,
    // and any other error is shown as a save failure. Other exception types pass through.
    try {
        f();
    } catch (const DbError &e) {
        rethrowIfLost(e);
        ShowMsg(msg::RptSaveFailed.arg(e.message()), MsgError);
    }
}

} // namespace

TfrmReportEdit::TfrmReportEdit(ReportHost &host, ReportPrompts &prompts, QWidget *parent)
    : TfrmDialogBase(host.appContext(), parent)
    , grdList(new QListWidget(this))
    , m_host(host)
    , m_prompts(prompts)
{
    ModuleCode = host.moduleCode();
    setObjectName(u"frmReportEdit"_qs);
    setWindowTitle(msg::RptEditCaption);
    grdList->setObjectName(u"grdList"_qs);
    auto *buttons = new QVBoxLayout;
    const auto button = [&](const QString &name, const QString &caption, void (TfrmReportEdit::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Each slot is passed as a member pointer and called inside guarded.
        connect(b, &QPushButton::clicked, this, [this, slot] { ::guarded([this, slot] { (this->*slot)(); }); });
        buttons->addWidget(b);
        return b;
    };
    spbAdd = button(u"spbAdd"_qs, u"增加"_qs, &TfrmReportEdit::spbAddClick);
    spbEdit = button(u"spbEdit"_qs, u"修改"_qs, &TfrmReportEdit::spbEditClick);
    spbDel = button(u"spbDel"_qs, u"删除"_qs, &TfrmReportEdit::spbDelClick);
    btnExport = button(u"btnExport"_qs, u"导出"_qs, &TfrmReportEdit::btnExportClick);
    btnImport = button(u"btnImport"_qs, u"导入"_qs, &TfrmReportEdit::btnImportClick);
    SpeedButton1 = button(u"SpeedButton1"_qs, u"改名"_qs, &TfrmReportEdit::SpeedButton1Click);
    buttons->addStretch();
    btnExit = new QPushButton(u"退出"_qs, this);
    btnExit->setObjectName(u"btnExit"_qs);
    // Exit closes the dialog directly, without guarded.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnExit);
    connect(grdList, &QListWidget::itemDoubleClicked, this, [this] { ::guarded([this] { spbEditClick(); }); });
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(grdList, 1);
    layout->addLayout(buttons);
    resize(420, 320);
}

bool TfrmReportEdit::InitForm()
{
    const bool ok = TfrmDialogBase::InitForm();
    setWindowTitle(msg::RptEditCaption); // not the module's name: this is the module's template manager
    // The list is loaded only when the common set-up succeeded.
    if (ok)
        reload();
    return ok;
}

QStringList TfrmReportEdit::names() const
{
    QStringList out;
    for (const ReportEntry &e : m_rows)
        out << e.rptName;
    return out;
}

const ReportEntry *TfrmReportEdit::current() const
{
    const int row = grdList->currentRow();
    // The pointer points into m_rows and is valid only until the next reload.
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

void TfrmReportEdit::reload(int selectRptId)
{
    // If the query fails, m_rows keeps its previous rows and the list is rebuilt from them.
    guarded([&] { m_rows = ReportStore(m_host.connection()).list(ModuleCode); });
    grdList->clear();
    // The row whose id matches is selected, otherwise the first row, or none if the list is empty;
    // the default id 0 selects the first row.
    int select = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        grdList->addItem(m_rows[i].rptName);
        if (m_rows[i].rptId == selectRptId)
            select = i;
    }
    grdList->setCurrentRow(select);
}

bool TfrmReportEdit::nameFree(const QString &name, int exceptRptId)
{
    bool exists = false;
    // exceptRptId lets a row keep its own name; new rows pass 0.
    guarded([&] { exists = ReportStore(m_host.connection()).nameExists(ModuleCode, name, exceptRptId); });
    if (exists)
        ShowMsg(msg::RptNameExists.arg(name), MsgNotice);
    return !exists;
}

void TfrmReportEdit::spbAddClick()
{
    const QString name = m_prompts.askName(this);
    if (name.isEmpty() || !nameFree(name, 0))
        return;
    ReportTemplate tpl;
    // When the user agrees to base the new template on the current row, a row that fails to load
    // falls back to a blank template, but a row that loads and fails to parse cancels the add.
    if (const ReportEntry *row = current();
        row && !row->rptName.isEmpty() && m_prompts.askYesNo(this, msg::RptUseAsTemplate.arg(row->rptName))) {
        std::optional<StoredReport> stored;
        guarded([&] { stored = ReportStore(m_host.connection()).load(row->rptId); });
        TemplateError error;
        const auto parsed = stored ? parseTemplate(stored->rptData, &error) : std::nullopt;
        if (stored && !parsed) {
            ShowMsg(error.message, MsgError);
            return;
        }
        if (parsed)
            tpl = *parsed;
    }
    // The row is written on the designer's first save only, so closing unsaved leaves nothing behind.
    int rptId = 0;
    // rptId is captured by reference, so the first save inserts the row and later saves in the
    // same session update it; passing rptId to nameFree stops the row's own name from counting as
    // a clash after the first save.
    m_prompts.design(m_host, tpl, name, [&](const QByteArray &bytes, const QString &fileName) {
        bool saved = false;
        if (!nameFree(fileName, rptId))
            return false;
        guarded([&] {
            ReportStore store(m_host.connection());
            if (rptId == 0)
                rptId = store.insert(ModuleCode, fileName, bytes);
            else
                store.update(rptId, ModuleCode, fileName, bytes);
            saved = true;
        });
        return saved;
    });
    // If the designer was never saved, rptId is still 0 and the first row is selected.
    reload(rptId);
}

void TfrmReportEdit::spbEditClick()
{
    const ReportEntry *row = current();
    if (!row || row->rptName.isEmpty())
        return;
    // The id is copied because the callback and reload run after current() may have changed.
    const int rptId = row->rptId;
    std::optional<StoredReport> stored;
    guarded([&] { stored = ReportStore(m_host.connection()).load(rptId); });
    if (!stored)
        return;
    TemplateError error;
    const auto tpl = parseTemplate(stored->rptData, &error);
    if (!tpl) {
        ShowMsg(error.message, MsgError);
        return;
    }
    // Editing only updates the existing row; the designer may rename it, subject to the same name
    // check.
    m_prompts.design(m_host, *tpl, stored->rptName, [&](const QByteArray &bytes, const QString &fileName) {
        bool saved = false;
        if (!nameFree(fileName, rptId))
            return false;
        guarded([&] {
            ReportStore(m_host.connection()).update(rptId, ModuleCode, fileName, bytes);
            saved = true;
        });
        return saved;
    });
    reload(rptId);
}

void TfrmReportEdit::spbDelClick()
{
    const ReportEntry *row = current();
    // The standard template is refused before any confirmation is asked.
    if (row && row->rptName == msg::RptStandardName) {
        ShowMsg(msg::RptStandardNoDelete, MsgNotice);
        return;
    }
    // The confirmation is asked even when no row is selected, and then nothing happens.
    if (!m_prompts.askYesNo(this, msg::RptConfirmDelete) || !row)
        return;
    const int rptId = row->rptId;
    guarded([&] { ReportStore(m_host.connection()).remove(rptId); });
    reload();
}

void TfrmReportEdit::btnExportClick()
{
    const ReportEntry *row = current();
    if (!row)
        return;
    const QString path = m_prompts.saveFileName(this, row->rptName);
    if (path.isEmpty())
        return;
    std::optional<StoredReport> stored;
    guarded([&] { stored = ReportStore(m_host.connection()).load(row->rptId); });
    if (!stored)
        return;
    QSaveFile f(path); // an existing file is replaced only by a complete one
    // The stored bytes are written as they are, without parsing; a short write or failed commit
    // shows the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(stored->rptData) != stored->rptData.size() || !f.commit())
        ShowMsg(msg::RptFileWriteFailed.arg(path), MsgError);
}

void TfrmReportEdit::btnImportClick()
{
    const QString path = m_prompts.openFileName(this);
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMsg(msg::RptFileReadFailed.arg(path), MsgError);
        return;
    }
    const QByteArray bytes = f.readAll();
    // The file name, extension included, becomes the template name.
    const QString name = QFileInfo(path).fileName();
    // An outside file is checked before anything is stored; a bad one changes nothing.
    TemplateError error;
    if (!parseTemplate(bytes, &error)) {
        ShowMsg(msg::RptImportFailed.arg(name, error.message), MsgError);
        return;
    }
    if (!nameFree(name, 0))
        return;
    int rptId = 0;
    // If the insert fails, rptId stays 0 and reload selects the first row.
    guarded([&] { rptId = ReportStore(m_host.connection()).insert(ModuleCode, name, bytes); });
    reload(rptId);
}

void TfrmReportEdit::SpeedButton1Click()
{
    const ReportEntry *row = current();
    if (!row)
        return;
    const int rptId = row->rptId;
    const QString name = m_prompts.askName(this);
    // The row's own id is excluded, so giving it the same name again passes the check.
    if (name.isEmpty() || !nameFree(name, rptId))
        return;
    guarded([&] { ReportStore(m_host.connection()).rename(rptId, name); });
    reload(rptId);
}

} // namespace tamsa::reports
