/*
 * A category tree window that works both as a maintenance window and as a chooser, plus the small
 * code/name dialog it opens. InitForm loads the table into a QTreeWidget whose items carry their
 * codes under CodeRole. New, edit and delete call the category functions and then change the tree
 * in place without reloading. Print copies the tree into a hidden grid just before each print. In
 * chooser mode, choose() fills ChosenCode and ChosenName and accepts.
 */
#include "frmtreeeditbase.h"

#include "datagrid.h"
#include "errorguard.h"
#include "gridprinting.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "sqltext.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <tuple>

using namespace tamsa;

namespace {
// Each item keeps its category code under this role. The root keeps an empty string, which
// SelectedCode and the edit and delete guards read as "no category".
constexpr int CodeRole = Qt::UserRole;
const QString IncomeText = u"收入"_qs;
const QString ExpenseText = u"支出"_qs;
} // namespace

TfrmTypeEdit::TfrmTypeEdit(AppContext &context, const TreeDeclaration &declaration, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , edtCode(new QLineEdit(this))
    , edtName(new QLineEdit(this))
    , btnOK(new QPushButton(msg::TreeOk, this))
    , btnCancel(new QPushButton(msg::ButtonCancel, this))
{
    setWindowTitle(declaration.editCaption.isEmpty() ? msg::TypeEditCaption : declaration.editCaption);
    edtCode->setObjectName(u"edtCode"_qs);
    edtName->setObjectName(u"edtName"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);
    // The code is assigned by the caller and only shown; the operator types the name alone.
    edtCode->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(declaration.codeLabel.isEmpty() ? msg::TypeEditCode : declaration.codeLabel, edtCode);
    form->addRow(declaration.nameLabel.isEmpty() ? msg::TypeEditName : declaration.nameLabel, edtName);
    // The income/expense pair exists only for a tree with a flag field. Elsewhere rbIn stays null,
    // and askName and the OK handler test for that.
    if (!declaration.tree.flagField.isEmpty()) {
        rbIn = new QRadioButton(IncomeText, this);
        rbOut = new QRadioButton(ExpenseText, this);
        auto *row = new QHBoxLayout;
        row->addWidget(rbIn);
        row->addWidget(rbOut);
        form->addRow(QString(), row);
    }
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // A category without a name would be stored but never shown.
        if (edtName->text().trimmed().isEmpty()) {
            ShowMsg(msg::NameEmpty, MsgNotice);
            edtName->setFocus();
            return;
        }
        EditCode = edtCode->text().trimmed();
        EditName = edtName->text().trimmed();
        // Flag is 1 only when the income button exists and is checked. An expense choice, or a
        // tree without flags, gives 0.
        Flag = rbIn && rbIn->isChecked() ? 1 : 0;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmTreeEditBase::TfrmTreeEditBase(AppContext &context, TreeDeclaration declaration, bool chooser, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , tvType(new QTreeWidget(this))
    , btnAddNew(new QPushButton(msg::TreeAddNew, this))
    , btnEdit(new QPushButton(msg::TreeEdit, this))
    , btnDel(new QPushButton(msg::TreeDelete, this))
    , btnPrint(new QPushButton(msg::TreePrint, this))
    , btnOK(new QPushButton(msg::TreeOk, this))
    , btnClose(new QPushButton(msg::TreeClose, this))
    , m_decl(std::move(declaration))
    , m_chooser(chooser)
    , m_printGrid(new DataGrid(this))
    , m_printing(std::make_unique<reports::GridPrinting>(*this, *m_printGrid))
{
    ModuleCode = VTableID = m_decl.moduleCode;
    tvType->setObjectName(u"tvType"_qs);
    tvType->setHeaderHidden(true);
    // Column 0 holds the name, so siblings show in name order, not code order. Nodes added later
    // take their sorted place automatically.
    tvType->setSortingEnabled(true);
    tvType->sortByColumn(0, Qt::AscendingOrder);
    // The filter lets Enter in the tree choose, as eventFilter below shows.
    tvType->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tvType, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnAddNew, btnEdit, btnDel, btnPrint, btnOK, btnClose})
        buttons->addWidget(b);
    // The grid is never shown. It is only the source GridPrinting prints from, and fillPrintRows
    // fills it before each print.
    m_printGrid->hide();
    QList<ColumnSpec> columns;
    for (const auto &[field, title, width] :
        {std::tuple {u"Code"_qs, msg::TreeCodeTitle, 100}, std::tuple {u"Name"_qs, msg::TreeNameTitle, 240}}) {
        ColumnSpec c;
        c.field = field;
        c.title = title;
        c.width = width;
        columns << c;
    }
    m_printGrid->setColumns(columns);
    m_printing->title = m_decl.rootCaption;
    m_printing->beforePrint = [this] { fillPrintRows(); };
    btnPrint->setObjectName(u"btnPrint"_qs);
    btnPrint->setMenu(m_printing->menu());
    // Print belongs to maintenance only, and OK (below) to the chooser only.
    btnPrint->setVisible(!m_chooser);
    // The template menu is rebuilt each time it opens, through guarded like the Enter key path.
    connect(m_printing->menu(), &QMenu::aboutToShow, this, [this] { guarded([this] { m_printing->rebuild(); }); });
    buttons->addStretch();
    layout->addLayout(buttons);
    btnOK->setVisible(m_chooser);
    // The button triggers the action registered by handle for the common action, so button and
    // shortcut run the same work. The button's enabled state copies the action's, once now and
    // again on each change.
    const auto bind = [this](QPushButton *button, CommonAction id, std::function<void()> work) {
        QAction *a = handle(id, std::move(work));
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
        button->setEnabled(a->isEnabled());
    };
    bind(btnAddNew, CommonAction::acNew, [this] { newCategory(); });
    bind(btnEdit, CommonAction::acEdit, [this] { editCategory(); });
    bind(btnDel, CommonAction::acDel, [this] { deleteCategory(); });
    // Double-click and OK both end in choose(), which does nothing outside chooser mode.
    connect(btnOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvType, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    resize(420, 480);
}

TfrmTreeEditBase::~TfrmTreeEditBase() = default;

void TfrmTreeEditBase::fillPrintRows()
{
    RowSet rows({u"Code"_qs, u"Name"_qs});
    // Depth-first walk in the tree's current, name-sorted child order. The root itself gets no
    // row. Its children get depth 0 (no indent), their children two U+3000 blanks, and the next
    // level four.
    std::function<void(QTreeWidgetItem *, qsizetype)> walk = [&](QTreeWidgetItem *item, qsizetype depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            const int row = rows.appendRow();
            rows.setValue(row, 0, child->data(0, CodeRole).toString());
            // Two ideographic blanks a level, so the print shows the tree.
            rows.setValue(row, 1, QString(depth * 2, QChar(0x3000)) + child->text(0));
            walk(child, depth + 1);
        }
    };
    // An empty tree, before LoadTree has run, leaves an empty row set.
    if (QTreeWidgetItem *root = tvType->topLevelItem(0))
        walk(root, 0);
    rows.acceptChanges();
    m_printGrid->setRows(std::move(rows));
}

bool TfrmTreeEditBase::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    LoadTree();
    return true;
}

void TfrmTreeEditBase::LoadTree()
{
    // BusyScope covers the whole reload, including the query.
    BusyScope busy(msg::Processing);
    tvType->clear();
    auto *root = new QTreeWidgetItem(tvType, {m_decl.rootCaption});
    root->setData(0, CodeRole, QString());
    // The codes are sorted as text in byte order, so a parent code that is a prefix of its
    // children's is read before them. It is then already in byCode when they look for it.
    const Result r = connection().exec(
        u"select Code, Name from %1 order by Code::text collate \"C\""_qs.arg(sqlIdentifier(m_decl.tree.table)));
    QHash<QString, QTreeWidgetItem *> byCode;
    const CodeGrading &g = m_decl.tree.grading;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString code = r.text(i, 0).trimmed();
        // A code the grading gives no level is left out of the tree altogether.
        if (g.level(code) < 1)
            continue; // not a graded code
        // The nearest ancestor that exists (the root for an orphan).
        QTreeWidgetItem *parent = root;
        // The loop climbs through the ancestors until one is found. A code whose direct parent is
        // missing but whose grandparent exists hangs under the grandparent. With no ancestor at
        // all, it hangs under the root.
        for (QString p = g.parentOf(code); !p.isEmpty(); p = g.parentOf(p))
            if (QTreeWidgetItem *found = byCode.value(p)) {
                parent = found;
                break;
            }
        auto *item = new QTreeWidgetItem(parent, {r.text(i, 1)});
        item->setData(0, CodeRole, code);
        byCode.insert(code, item);
    }
    root->setExpanded(true);
    // The root starts selected, so New right after opening adds a top-level category.
    tvType->setCurrentItem(root);
}

QString TfrmTreeEditBase::SelectedCode() const
{
    const QTreeWidgetItem *item = tvType->currentItem();
    return item ? item->data(0, CodeRole).toString() : QString();
}

bool TfrmTreeEditBase::askName(const QString &code, const QString &name, qint64 *flag, QString *typed)
{
    TfrmTypeEdit dialog(context(), m_decl, this);
    dialog.edtCode->setText(code);
    dialog.edtName->setText(name);
    if (dialog.rbIn) {
        // *flag is input too: 1 preselects income, any other value expense.
        dialog.rbIn->setChecked(*flag == 1);
        dialog.rbOut->setChecked(*flag != 1);
    }
    // On cancel, neither output is written, so callers keep their values.
    if (dialog.exec() != QDialog::Accepted || dialog.EditName.isEmpty())
        return false;
    *typed = dialog.EditName;
    *flag = dialog.Flag;
    return true;
}

void TfrmTreeEditBase::newCategory()
{
    // The parent may be the root (empty code); the new category is then a top-level one.
    QTreeWidgetItem *parent = tvType->currentItem();
    if (!parent)
        return;
    const QString parentCode = parent->data(0, CodeRole).toString();
    // The next free code is worked out before the dialog opens, so the dialog can show it. An
    // empty code carries the reason, shown through childCodeMessage.
    const ChildCode next = NextChildCode(connection(), m_decl.tree.table, m_decl.tree.grading, parentCode);
    if (next.code.isEmpty()) {
        ShowMsg(childCodeMessage(next.error), MsgNotice);
        return;
    }
    qint64 flag = 0;
    QString name;
    if (!askName(next.code, QString(), &flag, &name))
        return;
    ChildCodeError error {};
    // A flag is passed only for a tree with a flag field; otherwise the SqlValue stays empty. An
    // empty returned code means the add was refused for the reason in `error`. Otherwise the node
    // is stored with the returned code.
    const QString code = AddCategory(connection(), m_decl.tree, parentCode, name,
        m_decl.tree.flagField.isEmpty() ? SqlValue() : SqlValue(flag), &error);
    if (code.isEmpty()) {
        ShowMsg(childCodeMessage(error), MsgNotice);
        return;
    }
    // The node is added in place, without reloading, and is selected so its parent stays expanded.
    auto *item = new QTreeWidgetItem(parent, {name});
    item->setData(0, CodeRole, code);
    parent->setExpanded(true);
    tvType->setCurrentItem(item);
}

void TfrmTreeEditBase::editCategory()
{
    QTreeWidgetItem *item = tvType->currentItem();
    const QString code = SelectedCode();
    // The root or no selection gives an empty code, and nothing happens.
    if (!item || code.isEmpty())
        return;
    qint64 flag = 0;
    // The stored flag is read so the dialog preselects the category's current direction.
    if (!m_decl.tree.flagField.isEmpty())
        flag = toInt(connection()
                         .exec(u"select %1 from %2 where Code = $1"_qs.arg(
                                   sqlIdentifier(m_decl.tree.flagField), sqlIdentifier(m_decl.tree.table)),
                             {code})
                         .value(0, 0));
    QString name;
    if (!askName(code, item->text(0), &flag, &name))
        return;
    // The database is renamed first; the node text follows only afterwards.
    RenameCategory(
        connection(), m_decl.tree, code, name, m_decl.tree.flagField.isEmpty() ? SqlValue() : SqlValue(flag));
    item->setText(0, name);
}

void TfrmTreeEditBase::deleteCategory()
{
    QTreeWidgetItem *item = tvType->currentItem();
    const QString code = SelectedCode();
    if (!item || code.isEmpty())
        return;
    const CategoryDelete check
        = item->childCount() > 0 ? CategoryDelete::HasChildren : CheckCategoryDelete(connection(), m_decl.tree, code);
    if (check != CategoryDelete::Deleted) {
        ShowMsg(check == CategoryDelete::HasChildren ? msg::TreeHasChildren : msg::TreeUsed, MsgNotice);
        return;
    }
    if (!AskYesNo(this, msg::TreeDeleteQuestion, msg::TitleNotice, MsgNotice))
        return;
    // The delete's own result is checked again. The node is removed only when the row was actually
    // deleted; otherwise the same refusal messages appear.
    const CategoryDelete done = DeleteCategory(connection(), m_decl.tree, code);
    if (done != CategoryDelete::Deleted) {
        ShowMsg(done == CategoryDelete::HasChildren ? msg::TreeHasChildren : msg::TreeUsed, MsgNotice);
        return;
    }
    // The node is a leaf by now, so deleting the item removes just that node from the tree.
    delete item;
}

void TfrmTreeEditBase::choose()
{
    if (!m_chooser)
        return;
    const QTreeWidgetItem *item = tvType->currentItem();
    ChosenCode = SelectedCode();
    // Choosing the root, or having nothing selected, returns an empty code and an empty name,
    // which callers read as no choice.
    ChosenName = ChosenCode.isEmpty() || !item ? QString() : item->text(0);
    accept();
}

bool TfrmTreeEditBase::eventFilter(QObject *watched, QEvent *event)
{
    // Only in chooser mode is Return or Enter in the tree taken over and consumed. In maintenance
    // mode the key goes on to the base filter.
    if (watched == tvType && event->type() == QEvent::KeyPress && m_chooser) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { choose(); });
            return true;
        }
    }
    return TfrmDialogBase::eventFilter(watched, event);
}
