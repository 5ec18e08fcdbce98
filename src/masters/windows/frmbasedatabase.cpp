/*
 * Builds and drives the list window of a master file. The constructor lays out the search strip,
 * grid and tool actions from the declaration. InitForm reads the list's SQL, key field and columns
 * from the dictionary. refresh wraps the list SQL as a subquery under the search condition and,
 * outside whole-row mode, reads only the grid's columns and the first page; the full query waits
 * in m_pendingSql until the viewport paints or a print starts, and m_loads lets a deferred read
 * notice that a newer one replaced it. New, edit and view open a detail dialog whose saved signal
 * re-reads the list and selects the saved key.
 */
#include "frmbasedatabase.h"

#include "datagrid.h"
#include "dictionary.h"
#include "errorguard.h"
#include "filedialogs.h"
#include "frmaddeditbase.h"
#include "frmimport.h"
#include "gridexport.h"
#include "gridprinting.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "sqltext.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <malloc.h>
#include <memory>
#include <utility>

using namespace tamsa;

namespace {
// Size of the first, limited read. A result of exactly this many rows may have more behind it, so
// refresh keeps the full query for the deferred read.
constexpr int FirstPage = 200;
} // namespace

TfrmBaseDataBase::TfrmBaseDataBase(AppContext &context, MasterDeclaration declaration, QWidget *owner)
    : TfrmStyleBase(context, owner)
    , gdBaseData(new DataGrid(this))
    , Panel1(new QWidget(this))
    , edtSearch(new QLineEdit(Panel1))
    , cmbFieldList(nullptr)
    , acImport(nullptr)
    , m_decl(std::move(declaration))
    , m_printing(std::make_unique<tamsa::reports::GridPrinting>(*this, *gdBaseData))
{
    // The module code is also the dictionary id that InitForm uses to look up the list's SQL, key
    // field and columns.
    ModuleCode = VTableID = m_decl.moduleCode;
    gdBaseData->setObjectName(u"gdBaseData"_qs);
    Panel1->setObjectName(u"Panel1"_qs);
    edtSearch->setObjectName(u"edtSearch"_qs);
    auto *strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(4, 2, 4, 2);
    if (m_decl.searchFields.isEmpty()) {
        strip->addWidget(new QLabel(msg::BaseSearchLabel, Panel1));
    } else {
        auto *label = new QLabel(msg::GoodsSearchLabel, Panel1);
        cmbFieldList = new QComboBox(Panel1);
        cmbFieldList->setObjectName(u"cmbFieldList"_qs);
        // Each entry is "caption|column": the caption is shown and everything after the first bar
        // becomes the item data that search() reads as the column, e.g. "Name|GoodsName" shows
        // Name and searches GoodsName.
        for (const QString &f : m_decl.searchFields)
            cmbFieldList->addItem(f.section(u'|', 0, 0), f.section(u'|', 1));
        label->setBuddy(cmbFieldList);
        strip->addWidget(label);
        strip->addWidget(cmbFieldList);
    }
    strip->addWidget(edtSearch);
    strip->addStretch();
    // A hidden strip goes with the search action being left off the toolbar.
    Panel1->setVisible(!m_decl.hideSearch);
    contentLayout()->addWidget(Panel1);
    contentLayout()->addWidget(gdBaseData, 1);

    handle(CommonAction::acNew, [this] { newRecord(); });
    handle(CommonAction::acEdit, [this] { editRecord(1); });
    handle(CommonAction::acDel, [this] { deleteRecord(); });
    handle(CommonAction::acSearch, [this] { search(); });
    handle(CommonAction::acExport, [this] { exportRows(); });
    handle(CommonAction::acSetColumn, [this] { SetColumns(gdBaseData); });
    handle(CommonAction::acSaveColumnSet, [this] { saveLayout(); });
    addToolAction(CommonAction::acNew);
    addToolAction(CommonAction::acEdit);
    addToolAction(CommonAction::acDel, msg::BaseDeleteButton);
    if (!m_decl.hideSearch)
        addToolAction(CommonAction::acSearch);
    if (!m_decl.hideExport)
        addToolAction(CommonAction::acExport);
    // A negative importKind leaves acImport null; InitForm enables it only with the right to
    // create records.
    if (m_decl.importKind >= 0) {
        acImport = new QAction(msg::BaseImportButton, this);
        acImport->setObjectName(u"tbImport"_qs);
        toolBar()->addAction(acImport);
        connect(acImport, &QAction::triggered, this, [this] { guarded([this] { importRows(); }); });
    }
    if (!m_decl.hidePrint) {
        QAction *print = addToolAction(CommonAction::acPrint);
        print->setMenu(m_printing->menu());
        // InstantPopup makes a click on the button open the template menu instead of triggering
        // the print action itself.
        if (auto *button = qobject_cast<QToolButton *>(toolBar()->widgetForAction(print)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    addToolAction(CommonAction::acSetColumn, msg::SetColumnCaption);
    addToolAction(CommonAction::acSaveColumnSet);
    addToolAction(CommonAction::acClose);
    m_printing->conditionText = [this] {
        return edtSearch->text().trimmed().isEmpty() ? QString() : msg::BaseSearchLabel + edtSearch->text().trimmed();
    };
    // The whole list prints, also when only its first rows have been read.
    m_printing->beforePrint = [this] {
        // Taking the pending SQL out before loading means a paint-triggered deferred read queued
        // earlier finds nothing left to do.
        if (const QString sql = std::exchange(m_pendingSql, QString()); !sql.isEmpty()) {
            qint64 current = 0;
            const bool hasRow = currentKey(&current);
            load(sql, hasRow ? current : std::optional<qint64>());
        }
    };
    // Paint events of the viewport start the deferred read of the whole list in eventFilter.
    gdBaseData->view()->viewport()->installEventFilter(this);
    connect(edtSearch, &QLineEdit::returnPressed, action(CommonAction::acSearch), &QAction::trigger);
    connect(gdBaseData->view(), &QTableView::doubleClicked, this, [this] { guarded([this] { editRecord(2); }); });
}

TfrmBaseDataBase::~TfrmBaseDataBase() = default;

bool TfrmBaseDataBase::InitForm()
{
    if (!TfrmStyleBase::InitForm())
        return false;
    // Each dictionary lookup that comes back empty stops the window from opening.
    ListSQL = GetViewSql(connection(), VTableID);
    if (ListSQL.isEmpty())
        return false;
    KeyField = GetKeyField(connection(), VTableID);
    if (KeyField.isEmpty())
        return false;
    LoadColumns(gdBaseData, VTableID);
    // Cost columns are masked for operators without the CPrice right.
    if (!m_decl.costFields.isEmpty() && !HasModuleRight(u"CPrice"_qs))
        gdBaseData->setMasked(m_decl.costFields);
    if (acImport)
        acImport->setEnabled(actionGranted(CommonAction::acNew));
    refresh();
    // Hidden columns are only made invisible after the first read, so refresh still fetches them
    // as grid columns.
    const QList<ColumnSpec> columns = gdBaseData->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (m_decl.hiddenColumns.contains(columns[i].field, Qt::CaseInsensitive))
            gdBaseData->setColumnVisible(i, false);
    m_printing->rebuild();
    return true;
}

void TfrmBaseDataBase::refresh()
{
    // beforeRefresh can refuse (a subclass with rows it cannot write), and then the rows on screen
    // stay as they are.
    if (ListSQL.isEmpty() || !beforeRefresh())
        return;
    qint64 key = 0;
    // The current record's key is taken before reading so the same record is selected again
    // afterwards.
    const bool hadRow = currentKey(&key);
    // Only the grid's columns are fetched (a long list holds nothing it does not show); the search condition
    // names the list's own columns, so it applies to the list's rows as a whole.
    QStringList fields {sqlIdentifier(KeyField)};
    for (const ColumnSpec &column : gdBaseData->columns())
        if (column.field.compare(KeyField, Qt::CaseInsensitive) != 0)
            fields << sqlIdentifier(column.field);
    // FillCondition puts the always-true "1=1" into the list SQL's own slot and the real condition
    // filters the outer query; a non-empty quick condition takes the place of Condition. With key
    // GoodsID and columns Code and Name this gives "select GoodsID, Code, Name from (...) as q
    // where <condition> limit 200".
    const QString sql = u"select %1 from (%2) as q where %3"_qs.arg(readWholeRows ? u"*"_qs : fields.join(u", "_qs),
        FillCondition(ListSQL, u"1=1"_qs), m_quickCondition.isEmpty() ? Condition : m_quickCondition);
    // A long list shows its first rows at once and the whole list as soon as the screen has been drawn.
    ++m_loads;
    m_pendingSql.clear();
    if (!load(readWholeRows ? sql : sql + u" limit %1"_qs.arg(FirstPage), hadRow ? key : std::optional<qint64>()))
        return;
    // Only a full first page leaves a pending read: 150 rows from a limit of 200 is the whole
    // list, 200 rows may not be. A failed read has already returned with nothing pending.
    m_pendingSql = !readWholeRows && gdBaseData->rows().rowCount() == FirstPage ? sql : QString();
    // Forcing a paint makes the deferred read start even when nothing else repaints the grid.
    gdBaseData->view()->viewport()->update();
}

bool TfrmBaseDataBase::eventFilter(QObject *watched, QEvent *event)
{
    // Every paint while a read is pending queues a zero-delay timer; the first to run takes the
    // SQL and the rest find it empty.
    if (event->type() == QEvent::Paint && !m_pendingSql.isEmpty() && watched == gdBaseData->view()->viewport())
        QTimer::singleShot(0, this, [this, generation = m_loads] {
            if (generation != m_loads || m_pendingSql.isEmpty())
                return; // a newer read has replaced this one
            const QString sql = std::exchange(m_pendingSql, QString());
            qint64 current = 0;
            const bool hasRow = currentKey(&current);
            guarded([&] { load(sql, hasRow ? current : std::optional<qint64>()); });
        });
    return TfrmStyleBase::eventFilter(watched, event);
}

bool TfrmBaseDataBase::load(const QString &sql, std::optional<qint64> select)
{
    try {
        gdBaseData->setRows(RowSet::fromResult(connection().exec(sql)));
    } catch (const DbError &e) {
        // rethrowIfLost gets the first look at the error; when it returns, the grid is emptied, a
        // warning is shown and false is returned.
        rethrowIfLost(e);
        gdBaseData->setRows(RowSet());
        ShowMsg(msg::BaseSqlError, msg::TitleError, MsgWarning);
        return false;
    }
    // The server's reply is gone once it is in the grid; give its memory back to the system.
    malloc_trim(0);
    if (select)
        selectKey(*select);
    return true;
}

bool TfrmBaseDataBase::currentKey(qint64 *key) const
{
    const RowSet &rows = const_cast<DataGrid *>(gdBaseData)->rows();
    if (KeyField.isEmpty() || rows.rowCount() == 0 || !rows.hasColumn(KeyField))
        return false;
    // With no current index (row -1) row 0 is used, and a row past the end is clamped to the last,
    // so any non-empty list that holds the key column gives a key.
    const int row = std::max(0, gdBaseData->view()->currentIndex().row());
    *key = toInt(rows.value(std::min(row, rows.rowCount() - 1), KeyField));
    return true;
}

void TfrmBaseDataBase::selectKey(qint64 key)
{
    const RowSet &rows = gdBaseData->rows();
    // Linear scan; the first matching row becomes current in the current column, and no match
    // leaves the selection untouched.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (toInt(rows.value(r, KeyField)) == key) {
            QTableView *view = gdBaseData->view();
            const int column = std::max(0, view->currentIndex().column());
            view->setCurrentIndex(view->model()->index(r, column));
            return;
        }
}

TfrmAddEditBase *TfrmBaseDataBase::createDetail()
{
    // The declaration's own factory, when given, builds a specialised dialog; otherwise the
    // generic one is used.
    if (m_decl.detail)
        return m_decl.detail(context(), m_decl, this);
    return new TfrmAddEditBase(context(), m_decl, this);
}

int TfrmBaseDataBase::openDetail(TfrmAddEditBase *detail)
{
    // The dialog is deleted when execEditor returns; a save during the dialog re-reads the list
    // and selects the saved key.
    const std::unique_ptr<TfrmAddEditBase> owned(detail);
    connect(detail, &TfrmAddEditBase::saved, this, [this](qint64 key) {
        refresh();
        selectKey(key);
    });
    return detail->execEditor();
}

void TfrmBaseDataBase::newRecord()
{
    if (ListSQL.isEmpty() || KeyField.isEmpty())
        return;
    TfrmAddEditBase *detail = createDetail();
    // "1<>1" gives the dialog a query matching no rows, so it gets the record's columns but no
    // data; EditMode 0 with an empty key means a new record.
    detail->RecordSQL = FillCondition(ListSQL, u"1<>1"_qs);
    detail->KeyField = KeyField;
    detail->KeyValue.clear();
    detail->EditMode = 0;
    openDetail(detail);
}

void TfrmBaseDataBase::editRecord(int mode)
{
    qint64 key = 0;
    // Only mode 1 needs the edit right; mode 2 only shows the record.
    if (!currentKey(&key) || (mode == 1 && !actionGranted(CommonAction::acEdit)))
        return;
    TfrmAddEditBase *detail = createDetail();
    // The dialog reads under the stored Condition, not the goods' quick condition.
    detail->RecordSQL = FillCondition(ListSQL, Condition);
    detail->KeyField = KeyField;
    detail->KeyValue = QString::number(key);
    detail->EditMode = mode;
    openDetail(detail);
    // The list may have been re-read by a save, so the edited record is selected again by key.
    selectKey(key);
}

void TfrmBaseDataBase::deleteRecord()
{
    qint64 key = 0;
    if (!currentKey(&key))
        return;
    // With systemRows declared, the row keyed -1 can never be deleted.
    if (m_decl.systemRows && key == -1) {
        ShowMsg(msg::BaseSystemData, MsgNotice);
        return;
    }
    if (!AskYesNo(this, msg::BaseDeleteQuestion, msg::TitleNotice, MsgNotice))
        return;
    WriteLog(msg::LogDelete + ModuleName); // written whether or not the delete goes through
    DeleteStatus status = DeleteStatus::Used;
    {
        // Detail rows go with their master or not at all.
        Transaction transaction(connection());
        for (const QString &table : m_decl.deleteFirst)
            connection().exec(
                u"delete from %1 where %2 = $1"_qs.arg(sqlIdentifier(table), sqlIdentifier(KeyField)), {key});
        status = DeleteMasterRecord(connection(), {GetTableName(ListSQL), KeyField}, key, m_decl.usage);
        // The transaction is committed only on Deleted; for any other status the detail deletes
        // above go uncommitted when it leaves scope.
        if (status == DeleteStatus::Deleted)
            transaction.commit();
    }
    if (status == DeleteStatus::Used)
        ShowMsg(msg::BaseDeleteUsed, MsgNotice);
    const int row = gdBaseData->view()->currentIndex().row();
    refresh();
    const int count = gdBaseData->rows().rowCount();
    // The cursor stays at the same position, clamped: deleting the last of 5 rows (index 4) leaves
    // 4 and selects index 3.
    if (count > 0)
        gdBaseData->view()->setCurrentIndex(
            gdBaseData->view()->model()->index(std::min(std::max(row, 0), count - 1), 0));
}

void TfrmBaseDataBase::saveLayout()
{
    SaveColumns(gdBaseData);
}

void TfrmBaseDataBase::search()
{
    // The goods' quick search in the chosen column reads the list under a condition of its own.
    if (cmbFieldList) {
        const QString column = cmbFieldList->currentData().toString();
        const QString quick = searchCondition(column, column, edtSearch->text());
        // Compared with the condition actually in force, so searching the same text twice does not
        // read the list again.
        if (quick == (m_quickCondition.isEmpty() ? Condition : m_quickCondition))
            return;
        m_quickCondition = quick;
        refresh();
        return;
    }
    // Without a column choice the text is matched against both Code and Name.
    const QString condition = searchCondition(u"Code"_qs, u"Name"_qs, edtSearch->text());
    if (condition == Condition)
        return;
    Condition = condition;
    refresh();
}

void TfrmBaseDataBase::exportRows()
{
    if (gdBaseData->rows().rowCount() == 0) {
        ShowMsg(msg::BaseNoExportData, MsgNotice);
        return;
    }
    const QString path = chooseSaveFile(this, commonActionInfo(CommonAction::acExport).caption, u"Excel (*.xlsx)"_qs);
    if (path.isEmpty())
        return;
    QString error;
    // The grid's model is written as it stands, so the file holds the rows and columns the grid
    // has read.
    if (!exportToXlsx(*gdBaseData->model(), path, &error))
        ShowMsg(msg::ExportFailed.arg(error), MsgError);
}

void TfrmBaseDataBase::importRows()
{
    if (!actionGranted(CommonAction::acNew))
        return;
    // The list is read again only when the import reports success.
    if (ImportFromFile(context(), static_cast<ImportKind>(m_decl.importKind), this).ok)
        refresh();
}
