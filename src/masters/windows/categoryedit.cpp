/*
 * Builds the category field from a read-only line edit and a button that never takes focus, and
 * keeps the chosen code in m_code apart from the name that is shown. The button and the key C both
 * reach choose() through guarded(). choose() asks the tree chooser and replaces the code and name
 * only when a code comes back. setCode instead looks the name up in the tree declared for the
 * module.
 */
#include "categoryedit.h"

#include "appcontext.h"
#include "errorguard.h"
#include "frmtreeeditbase.h"
#include "masterwindows.h"
#include "messages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using namespace tamsa;

CategoryEdit::CategoryEdit(AppContext &context, QString treeModule, QWidget *parent)
    : QWidget(parent)
    , edtName(new QLineEdit(this))
    , btnChoose(new QToolButton(this))
    , m_context(context)
    , m_treeModule(std::move(treeModule))
{
    edtName->setObjectName(u"edtName"_qs);
    edtName->setReadOnly(true);
    edtName->setToolTip(msg::CategoryChooseHint);
    edtName->installEventFilter(this);
    btnChoose->setObjectName(u"btnChoose"_qs);
    btnChoose->setText(u"…"_qs);
    btnChoose->setToolTip(msg::CategoryChooseHint);
    // The edit alone is in the run of Enter and Tab; the button is for the mouse.
    btnChoose->setFocusPolicy(Qt::NoFocus);
    // Focus given to the widget, as by a form's tab order, lands in the edit, where the key filter
    // below works.
    setFocusProxy(edtName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edtName, 1);
    row->addWidget(btnChoose);
    connect(btnChoose, &QToolButton::clicked, this, [this] { guarded([this] { choose(); }); });
}

void CategoryEdit::setCode(const QString &code)
{
    m_code = code.trimmed();
    const TreeDeclaration *tree = treeDeclaration(m_treeModule);
    // An unknown tree module shows an empty name, though m_code still keeps the trimmed code.
    edtName->setText(tree ? CategoryName(m_context.connection, tree->tree, m_code) : QString());
}

void CategoryEdit::choose()
{
    const auto [code, name] = ChooseCategory(m_context, m_treeModule, window());
    if (code.isEmpty())
        return;
    m_code = code;
    edtName->setText(name);
}

bool CategoryEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edtName || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys with no printable text, or with Ctrl, Alt or Meta held, are not filtered: returning
    // false lets the edit handle them, so movement and shortcuts keep working.
    if (key->text().isEmpty() || !key->text().at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (key->text().compare(u"c"_qs, Qt::CaseInsensitive) == 0)
        guarded([this] { choose(); });
    return true;
}
