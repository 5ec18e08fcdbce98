/*
 * The editable bill's shared window: the constructor lays out a head panel of controls built from
 * the declaration's head fields, the lines grid, a footer and the toolbar, and routes the common
 * actions to the bill moves below. The BillDocument holds the head row and works on the grid's own
 * rows. Its data reaches the screen through openBill, then showDocument, which calls headToWidgets
 * and refreshGrid; typed text and dates go back through headFromWidgets, while lookups and choices
 * write the head as they change. InitForm must run after construction: it loads columns and
 * rights, then opens CurrentBillNo in the Browsing state, which SetBillState keeps for every
 * control and action.
 */
#include "frmbillbase.h"

#include "assembly.h"
#include "billprint.h"
#include "billreport.h"
#include "datagrid.h"
#include "errorguard.h"
#include "frmbilllist.h"
#include "frmselect.h"
#include "messages.h"
#include "printmenu.h"
#include "showmsg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

using namespace tamsa;
using namespace tamsa::bills;

// The head controls' lambdas keep references to the declaration's head fields, so those fields
// must stay in place for as long as the window lives.
TfrmBillBase::TfrmBillBase(AppContext &context, const BillWindowKind &declaration, QWidget *owner)
    : TfrmStyleBase(context, owner)
    , pnlHead(new QFrame(this))
    , Label1(new QLabel(msg::BillDateLabel, pnlHead))
    , Label2(new QLabel(msg::BillNoLabel, pnlHead))
    , Label3(new QLabel(declaration.title, pnlHead))
    , dbeBillNo(new QLineEdit(pnlHead))
    , dbeBillDate(new QDateEdit(pnlHead))
    , gdDetail(new DataGrid(this))
    , gdShow(new DataGrid(this))
    , pnlFooter(new QFrame(this))
    , ppmBill(new QMenu(this))
    , ppmFunction(new QMenu(this))
    , ppmPrint(new QMenu(this))
    , tbAA(new QToolButton(this))
    , tbBB(new QToolButton(this))
    , tbCC(new QToolButton(this))
    , tbShowStyle(new QToolButton(this))
    , imgIsFinish(new QLabel(msg::BillOrderFinished, pnlHead))
    , m_doc(std::make_unique<BillDocument>(context.connection, declaration))
    , m_decl(declaration)
    , m_printHost(std::make_unique<BillReportHost>(*this))
{
    // VTableID is the module code itself; the other keys come straight from the declaration, and
    // an empty DetailVTableID later hides the grid.
    ModuleCode = declaration.moduleCode();
    VTableID = ModuleCode;
    DetailVTableID = declaration.detailKey;
    CSVTableID = declaration.csKey;
    BillID = declaration.numberingKey;
    setObjectName(ModuleCode);
    resize(900, 600);
    // The document works on the grid's own row store, so a line changed by either one is the same
    // row, and refreshGrid only has to tell the view.
    m_doc->attachLines(&gdDetail->rows());

    pnlHead->setObjectName(u"pnlHead"_qs);
    gdDetail->setObjectName(u"gdDetail"_qs);
    gdShow->setObjectName(u"gdShow"_qs);
    gdShow->hide();
    pnlFooter->setObjectName(u"pnlFooter"_qs);
    ppmPrint->setObjectName(u"ppmPrint"_qs);
    // Prints by report id through the print menu's item named "R" plus the id (id 12 looks for
    // "R12"); a missing item rebuilds the menu once, and nothing prints if it is still absent.
    setTemplatePrinter([this](int reportId) {
        const QString name = u"R"_qs + QString::number(reportId);
        if (ppmPrint->findChild<QAction *>(name) == nullptr)
            buildPrintMenu();
        if (auto *item = ppmPrint->findChild<QAction *>(name))
            printBill(item);
    });
    dbeBillNo->setObjectName(u"dbeBillNo"_qs);
    dbeBillDate->setObjectName(u"dbeBillDate"_qs);
    dbeBillDate->setDisplayFormat(u"yyyy-MM-dd"_qs);
    dbeBillDate->setCalendarPopup(true);
    contentLayout()->addWidget(pnlHead);
    contentLayout()->addWidget(gdDetail, 1);
    contentLayout()->addWidget(gdShow, 1);
    contentLayout()->addWidget(pnlFooter);
    pnlFooter->setFixedHeight(8);
    // buildHead must come before orderFocus, which walks headControls, and buildToolBar before its
    // menu items look up actions.
    buildHead();
    buildToolBar();
    orderFocus();

    // The moves this class carries out itself; each runs its member below when the action fires.
    handle(CommonAction::acNew, [this] { newBill(); });
    handle(CommonAction::acEdit, [this] { editBill(); });
    handle(CommonAction::acCancel, [this] { cancelEdit(); });
    handle(CommonAction::acDelLine, [this] { deleteLine(); });
    handle(CommonAction::acPrevious, [this] { previousBill(); });
    handle(CommonAction::acNext, [this] { nextBill(); });
    handle(CommonAction::acSearch, [this] { searchBill(); });
    handle(CommonAction::acSetColumn, [this] { SetColumns(gdDetail); });
    handle(CommonAction::acSaveColumnSet, [this] { SaveColumns(gdDetail); });
}

TfrmBillBase::~TfrmBillBase() = default;

void TfrmBillBase::buildHead()
{
    // At least the designed height, and as high as its fields need.
    pnlHead->setMinimumHeight(118);
    pnlHead->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *grid = new QGridLayout(pnlHead);
    QFont title = Label3->font();
    title.setBold(true);
    title.setPixelSize(19);
    Label3->setFont(title);
    Label3->setObjectName(u"Label3"_qs);
    Label3->setAlignment(Qt::AlignCenter);
    grid->addWidget(Label3, 0, 0, 1, 6);
    // The mark of a finished order, red and framed like a stamp.
    imgIsFinish->setObjectName(u"imgIsFinish"_qs);
    imgIsFinish->setStyleSheet(u"color: #c00000; border: 2px solid #c00000; font-weight: bold; padding: 2px;"_qs);
    imgIsFinish->hide();
    grid->addWidget(imgIsFinish, 0, 5, Qt::AlignRight);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(dbeBillDate, 1, 1);
    grid->addWidget(Label2, 1, 2);
    grid->addWidget(dbeBillNo, 1, 3);
    headControls.insert(u"BillDate"_qs, dbeBillDate);
    headControls.insert(u"BillNo"_qs, dbeBillNo);
    // The date and the number fill slots 0 and 1. The first declared field takes slot 2, giving r
    // = 1 and c = 4 (label in column 4, control in column 5); slot 3 goes to r = 2, c = 0.
    int slot = 2; // three fields a row; the date and the number are the first row's first two
    for (const HeadField &f : m_decl.head) {
        QWidget *control = nullptr;
        switch (f.type) {
        // A lookup field opens the chooser from its trailing button; Enter opens it only while
        // both the id and the text are empty.
        case HeadField::Lookup: {
            auto *edit = new QLineEdit(pnlHead);
            QAction *button = edit->addAction(
                style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
            connect(button, &QAction::triggered, this, [this, &f] { guarded([this, &f] { lookupHead(f); }); });
            connect(edit, &QLineEdit::returnPressed, this, [this, &f, edit] {
                if (m_doc->head().isEmpty(f.idColumn) && edit->text().isEmpty())
                    guarded([this, &f] { lookupHead(f); });
            });
            // Leaving the field runs the lookup only when the text differs from the stored name
            // and there is something to act on: a typed text, or an id that clearing the text
            // should drop.
            connect(edit, &QLineEdit::editingFinished, this, [this, &f, edit] {
                if (!edit->isReadOnly() && edit->text() != m_doc->head().text(f.column)
                    && (!m_doc->head().isEmpty(f.idColumn) || !edit->text().isEmpty()))
                    guarded([this, &f] { lookupHead(f); });
            });
            control = edit;
            break;
        }
        // Each keystroke goes into the head, and an emptied field becomes null.
        case HeadField::Text: {
            auto *edit = new QLineEdit(pnlHead);
            connect(edit, &QLineEdit::textEdited, this, [this, &f](const QString &text) {
                m_doc->head().set(f.column, text.isEmpty() ? SqlValue() : SqlValue(text));
            });
            control = edit;
            break;
        }
        // Dates write nothing as they change; headFromWidgets reads them when the head is
        // collected.
        case HeadField::Date:
            control = new QDateEdit(pnlHead);
            static_cast<QDateEdit *>(control)->setDisplayFormat(u"yyyy-MM-dd"_qs);
            break;
        // Stores 1 or 0, then lets the window react through headChoiceChanged.
        case HeadField::Check: {
            auto *box = new QCheckBox(f.caption, pnlHead);
            connect(box, &QCheckBox::clicked, this, [this, &f](bool on) {
                m_doc->head().set(f.column, qint64(on ? 1 : 0));
                headChoiceChanged(f);
            });
            control = box;
            break;
        }
        // Each choice is "caption=value": "A=2" shows "A" and stores 2, and a choice without '='
        // stores 0.
        case HeadField::Choice: {
            auto *box = new QFrame(pnlHead);
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            auto *group = new QButtonGroup(box);
            for (const QString &choice : f.choices) {
                auto *radio = new QRadioButton(choice.section(u'=', 0, 0), box);
                radio->setProperty("choiceValue", choice.section(u'=', 1).toLongLong());
                group->addButton(radio);
                row->addWidget(radio);
                connect(radio, &QRadioButton::clicked, this, [this, &f, radio] {
                    m_doc->head().set(f.column, radio->property("choiceValue").toLongLong());
                    headChoiceChanged(f);
                });
            }
            control = box;
            break;
        }
        case HeadField::TextChoice: {
            auto *combo = new QComboBox(pnlHead);
            combo->addItems(f.choices);
            connect(combo, &QComboBox::activated, this, [this, &f, combo] {
                m_doc->head().set(f.column, combo->currentText());
                headChoiceChanged(f);
            });
            control = combo;
            break;
        }
        // The items (id as data, name as text) are filled by showMembers; a choice stores the id
        // and does not call headChoiceChanged.
        case HeadField::Member: {
            auto *combo = new QComboBox(pnlHead);
            connect(combo, &QComboBox::activated, this,
                [this, &f, combo] { m_doc->head().set(f.column, combo->currentData().toLongLong()); });
            control = combo;
            break;
        }
        }
        // The member boxes are cmbColor and cmbSize.
        control->setObjectName(f.type == HeadField::Member ? u"cmb"_qs + f.column.chopped(2) : u"dbe"_qs + f.column);
        headControls.insert(f.column, control);
        const int r = 1 + slot / 3;
        const int c = (slot % 3) * 2;
        // A check box carries its caption itself, so it gets no label and has no entry in
        // headLabels for applyHeadTexts to retitle.
        if (f.type != HeadField::Check) {
            auto *label = new QLabel(f.label, pnlHead);
            label->setObjectName(u"lbl"_qs + f.column);
            headLabels.insert(f.column, label);
            grid->addWidget(label, r, c);
        }
        grid->addWidget(control, r, c + 1);
        ++slot;
    }
    pnlHead->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlHead, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &p) { ppmBill->exec(pnlHead->mapToGlobal(p)); });
}

void TfrmBillBase::orderFocus()
{
    // Enter and Tab go through the head as it reads, then into the grid and the bar-code entry. The number is
    // drawn on saving, never typed in the run of entry: a click still reaches it.
    dbeBillNo->setFocusPolicy(Qt::ClickFocus);
    QList<QWidget *> chain {dbeBillDate};
    for (const HeadField &f : m_decl.head) {
        QWidget *control = headControls.value(f.column);
        if (f.readOnly) { // shown, never typed (a total of the lines, the store a count started with)
            control->setFocusPolicy(Qt::ClickFocus);
            continue;
        }
        // A control that cannot take Tab itself (the frame of a Choice) adds its directly owned
        // radio buttons in their place.
        if (control->focusPolicy() & Qt::TabFocus)
            chain << control;
        else
            for (QWidget *part : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (part->focusPolicy() & Qt::TabFocus)
                    chain << part;
    }
    chain << gdDetail->view() << gdShow->view();
    // Consecutive pairs set the order, so the chain runs date, head fields, then the two grids'
    // views.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TfrmBillBase::buildToolBar()
{
    using A = CommonAction;
    for (const auto &[id, hint] :
        std::initializer_list<std::pair<A, QString>> {{A::acNew, u"新增"_qs}, {A::acEdit, u"修改"_qs},
            {A::acSave, u"保存"_qs}, {A::acCancel, u"取消"_qs}, {A::acDelLine, u"删除行"_qs}}) {
        addToolAction(id)->setToolTip(hint);
    }
    tlbFunction->addSeparator();
    addToolAction(A::acDel)->setToolTip(u"删除"_qs);
    tlbFunction->addSeparator();
    addToolAction(A::acPrevious)->setToolTip(u"上一单"_qs);
    addToolAction(A::acNext)->setToolTip(u"下一单"_qs);
    tlbFunction->addSeparator();
    QAction *search = addToolAction(A::acSearch);
    search->setToolTip(u"查找"_qs);
    search->setVisible(!m_decl.searchHidden);
    QAction *print = addToolAction(A::acPrint);
    print->setToolTip(u"打印"_qs);
    print->setMenu(ppmPrint);
    if (auto *button = qobject_cast<QToolButton *>(tlbFunction->widgetForAction(print)))
        button->setPopupMode(QToolButton::InstantPopup);
    tlbFunction->addSeparator();
    // Up to three spare buttons take their captions from the declaration by position; a button
    // without a caption is hidden. i is raised before the name is set, so the first is tbAA.
    size_t i = 0;
    for (QToolButton *b : {tbAA, tbBB, tbCC}) {
        const QString caption = i < m_decl.spareButtons.size() ? m_decl.spareButtons[i].caption : QString();
        ++i;
        b->setText(caption);
        b->setObjectName(i == 1 ? u"tbAA"_qs : i == 2 ? u"tbBB"_qs : u"tbCC"_qs);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tlbFunction->addWidget(b)->setVisible(!caption.isEmpty());
    }
    tlbFunction->addSeparator();
    tbShowStyle->setObjectName(u"tbShowStyle"_qs);
    tbShowStyle->setPopupMode(QToolButton::InstantPopup);
    tlbFunction->addWidget(tbShowStyle);
    tlbFunction->addSeparator();
    addToolAction(A::acClose)->setToolTip(u"退出"_qs);

    // The head's menu names the actions as moves on a bill; each item follows its action's state.
    const auto billItem = [this](A id, const QString &caption) {
        QAction *target = action(id);
        auto *item = ppmBill->addAction(caption.isEmpty() ? target->text() : caption);
        item->setObjectName(u"mnu"_qs + target->objectName());
        item->setEnabled(target->isEnabled());
        connect(target, &QAction::changed, item, [item, target] { item->setEnabled(target->isEnabled()); });
        // Queued: the action runs once the menu has closed and handed the focus back, so the focus it sets stays.
        connect(item, &QAction::triggered, target, &QAction::trigger, Qt::QueuedConnection);
    };
    billItem(A::acNew, u"新开单据"_qs);
    billItem(A::acEdit, u"修改单据"_qs);
    billItem(A::acSave, u"保存单据"_qs);
    billItem(A::acCancel, u"放弃修改"_qs);
    ppmBill->addSeparator();
    // Kinds that hide reversal get no reverse item.
    if (!m_decl.redHidden)
        billItem(A::acMakeRed, QString());
    billItem(A::acDel, QString());
    ppmBill->addSeparator();
    billItem(A::acPrevious, u"上一单据"_qs);
    billItem(A::acNext, u"下一单据"_qs);
    ppmFunction->addAction(action(A::acSetColumn));
    ppmFunction->addAction(action(A::acSaveColumnSet));
    gdDetail->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gdDetail->view(), &QWidget::customContextMenuRequested, this,
        [this](const QPoint &p) { ppmFunction->exec(gdDetail->view()->viewport()->mapToGlobal(p)); });
}

bool TfrmBillBase::InitForm()
{
    // The column set must load, unless the kind has no lines, or the window does not open.
    if (!TfrmStyleBase::InitForm())
        return false;
    // A kind without lines (the bank transfer) is its head alone.
    if (DetailVTableID.isEmpty())
        gdDetail->hide();
    else if (!LoadColumns(gdDetail, DetailVTableID))
        return false;
    // Columns hidden without the "CPrice" or "Price" module rights are decided by
    // MaskedLineColumns from the declaration.
    gdDetail->setMasked(MaskedLineColumns(m_decl, HasModuleRight(u"CPrice"_qs), HasModuleRight(u"Price"_qs)));
    // The account parameter as it is now, not as it was at login.
    const Result info = connection().exec(u"select BuyDispCPrice from S_AccountInfo order by AccountId limit 1"_qs);
    // When S_AccountInfo has no row, the session's value from login stands.
    m_doc->purchaseCostDisplay = info.rowCount() ? toInt(info.value(0, 0)) != 0 : context().session.purchaseCostDisplay;
    // Footers and the print menu come before opening the bill; an empty CurrentBillNo opens a
    // cleared document.
    SetFooters();
    buildPrintMenu();
    openBill(CurrentBillNo);
    SetBillState(Browsing);
    return true;
}

void TfrmBillBase::SetFooters()
{
    gdDetail->setSumFields({u"Quantity"_qs, u"Amount"_qs});
    gdDetail->setFooterText(msg::BillTotalLabel);
}

void TfrmBillBase::SetBillState(int state)
{
    using A = CommonAction;
    m_state = state;
    // Reversing counts as not browsing for save and cancel, but only Editing makes the head and
    // grid writable or allows deleting a line.
    const bool browsing = state != Editing && state != Reversing;
    for (const A id : {A::acNew, A::acEdit, A::acDel, A::acMakeRed})
        setActionOn(id, browsing);
    setActionOn(A::acSave, !browsing);
    setActionOn(A::acCancel, !browsing);
    setActionOn(A::acDelLine, state == Editing);
    for (const A id : {A::acPrevious, A::acNext, A::acSearch, A::acPrint})
        setActionOn(id, browsing);
    setActionOn(A::acClose, true);
    const bool writable = state == Editing;
    // Line edits turn read-only; every other control is disabled.
    for (QWidget *w : std::as_const(headControls)) {
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setReadOnly(!writable);
        else
            w->setEnabled(writable);
    }
    // Applied after the general pass, so read-only fields and member boxes without a choosable
    // value stay disabled even while editing.
    for (const HeadField &f : m_decl.head)
        if (f.readOnly || !memberChoosable(f))
            headControls.value(f.column)->setEnabled(false);
    // A kind that hides search keeps it off in every state.
    if (m_decl.searchHidden)
        setActionOn(A::acSearch, false);
    gdDetail->setEditable(writable);
    const std::array<QToolButton *, 3> spare {tbAA, tbBB, tbCC};
    // Always enables a button in every state; Editing enables it only when not browsing; any other
    // setting enables it only while browsing.
    for (size_t i = 0; i < m_decl.spareButtons.size() && i < spare.size(); ++i) {
        const SpareButton::When when = m_decl.spareButtons[i].when;
        spare.at(i)->setEnabled(when == SpareButton::Always || (when == SpareButton::Editing) != browsing);
    }
}

void TfrmBillBase::openBill(const QString &billNo)
{
    // A failed load leaves a message, shown only after the cleared document is on screen.
    QString message;
    if (billNo.isEmpty() || !m_doc->load(billNo, &message))
        m_doc->clear();
    // CurrentBillNo follows whatever number the document holds after the load or the clear.
    CurrentBillNo = m_doc->billNo();
    m_doc->pad();
    showDocument();
    if (!message.isEmpty())
        ShowMsg(message, MsgNotice);
}

void TfrmBillBase::showDocument()
{
    headToWidgets();
    refreshGrid();
}

void TfrmBillBase::refreshGrid()
{
    // The current cell is restored afterwards if its row still exists.
    const QModelIndex current = gdDetail->view()->currentIndex();
    // Rows are positional: as long as none went, the view is told of changed and appended rows, not reset.
    gdDetail->model()->refresh(gdDetail->view()->verticalHeader()->count());
    gdDetail->refreshFooter();
    if (current.isValid() && current.row() < gdDetail->model()->rowCount())
        gdDetail->view()->setCurrentIndex(gdDetail->model()->index(current.row(), current.column()));
}

void TfrmBillBase::headToWidgets()
{
    const Row &head = m_doc->head();
    // The stamp shows only when the declaration names a finished column and that column holds 1.
    imgIsFinish->setVisible(!m_decl.finishedColumn.isEmpty() && !head.isEmpty(m_decl.finishedColumn)
        && head.integer(m_decl.finishedColumn) == 1);
    dbeBillNo->setText(head.text(u"BillNo"_qs));
    const SqlValue billDate = head.get(u"BillDate"_qs);
    // A null date shows today; otherwise the first ten characters of the stored text are read as
    // an ISO date.
    dbeBillDate->setDate(
        isNull(billDate) ? QDate::currentDate() : QDate::fromString(toText(billDate).left(10), Qt::ISODate));
    // Declared texts are set before the values, so the labels match the head about to be shown.
    applyHeadTexts();
    for (const HeadField &f : m_decl.head) {
        QWidget *w = headControls.value(f.column);
        const SqlValue v = head.get(f.column);
        // The control's widget type decides how the value is shown; Member combo boxes are
        // refilled for the current group.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(toText(v));
        else if (auto *date = qobject_cast<QDateEdit *>(w))
            date->setDate(isNull(v) ? QDate() : QDate::fromString(toText(v).left(10), Qt::ISODate));
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            box->setChecked(!isNull(v) && toInt(v) == 1);
        else if (auto *combo = qobject_cast<QComboBox *>(w); combo && f.type == HeadField::Member)
            showMembers(f, combo);
        else if (combo)
            combo->setCurrentIndex(combo->findText(toText(v).trimmed()));
        else
            for (QRadioButton *radio : w->findChildren<QRadioButton *>()) {
                // With signals blocked, each radio is checked only when its value equals the
                // head's, and a null head value checks none.
                const QSignalBlocker block(radio);
                radio->setAutoExclusive(false);
                radio->setChecked(!isNull(v) && radio->property("choiceValue").toLongLong() == toInt(v));
                radio->setAutoExclusive(true);
            }
    }
}

bool TfrmBillBase::memberChoosable(const HeadField &field) const
{
    // Every field other than a member is choosable; a member needs a stored value that is not -1.
    if (field.type != HeadField::Member)
        return true;
    const Row &head = m_doc->head();
    return !head.isEmpty(field.column) && head.integer(field.column) != -1;
}

void TfrmBillBase::showMembers(const HeadField &field, QComboBox *box)
{
    const QSignalBlocker block(box);
    box->clear();
    const Row &head = m_doc->head();
    // Without a group id in idColumn the box stays empty.
    if (!head.isEmpty(field.idColumn))
        for (const auto &[id, name] : GroupMembers(connection(), field.lookup, head.integer(field.idColumn)))
            box->addItem(name, id);
    // An empty column or an id not among the members leaves no item selected; the box is enabled
    // only while editing and only for a choosable value.
    box->setCurrentIndex(head.isEmpty(field.column) ? -1 : box->findData(head.integer(field.column)));
    box->setEnabled(m_state == Editing && memberChoosable(field));
}

void TfrmBillBase::headFromWidgets()
{
    Row &head = m_doc->head();
    // The date is stored at midnight.
    head.set(u"BillDate"_qs, QDateTime(dbeBillDate->date(), QTime(0, 0)));
    // A typed number is taken only for a new bill; a stored bill keeps its own.
    if (!dbeBillNo->text().trimmed().isEmpty() && IsNewBill)
        head.set(u"BillNo"_qs, dbeBillNo->text().trimmed());
    // Only Text and Date fields are collected; the other types wrote the head when they changed.
    for (const HeadField &f : m_decl.head)
        if (f.type == HeadField::Text) {
            // An empty field is no value (numbers such as TermDays included).
            const QString text = qobject_cast<QLineEdit *>(headControls.value(f.column))->text();
            head.set(f.column, text.isEmpty() ? SqlValue() : SqlValue(text));
        } else if (f.type == HeadField::Date)
            head.set(f.column, QDateTime(qobject_cast<QDateEdit *>(headControls.value(f.column))->date(), QTime(0, 0)));
}

void TfrmBillBase::lookupHead(const HeadField &field)
{
    auto *edit = qobject_cast<QLineEdit *>(headControls.value(field.column));
    // Read-only means not editing, so browsing never opens the chooser.
    if (!edit || edit->isReadOnly())
        return;
    Result found;
    Row &head = m_doc->head();
    // Goods are chosen with the stock of the bill's store, as its lines are.
    const LookupSpec spec
        = field.lookup == LookupKind::Goods ? goodsWithStockIn(m_doc->storeId()) : lookupSpec(field.lookup);
    // A match takes the id from the first row's tableKey column and the shown name from its "Name"
    // column; no match, or a cancelled pick, clears both.
    if (LookupOrPick(context(), spec, field.matchColumn, edit->text(), found, this) && found.rowCount() > 0) {
        head.set(field.idColumn, found.value(0, field.tableKey));
        head.set(field.column, found.value(0, u"Name"_qs));
    } else {
        head.set(field.idColumn, SqlValue());
        head.set(field.column, QString());
    }
    const QSignalBlocker block(edit);
    // With signals blocked, the field shows the stored name, which is blank after a clear.
    edit->setText(head.text(field.column));
}

void TfrmBillBase::newBill()
{
    m_doc->clear();
    m_doc->pad();
    IsNewBill = true;
    const QDateTime login = context().session.loginTime;
    // The login date is preferred, so a session opened before midnight keeps its working day;
    // without a login time, today is used.
    m_doc->head().set(u"BillDate"_qs, QDateTime(login.isValid() ? login.date() : QDate::currentDate(), QTime(0, 0)));
    // Declared default values are set first, then default texts, so a text wins on a shared
    // column.
    for (const auto &[column, value] : m_decl.newHead)
        m_doc->head().set(column, value);
    for (const auto &[column, text] : m_decl.newHeadTexts)
        m_doc->head().set(column, text);
    showDocument();
    // Choice fields are announced once, so whatever depends on them follows their defaults.
    for (const HeadField &f : m_decl.head)
        if (f.type == HeadField::Choice || f.type == HeadField::TextChoice)
            headChoiceChanged(f);
    // Only a new bill's number can be typed.
    dbeBillNo->setReadOnly(false);
    SetBillState(Editing);
    dbeBillDate->setFocus();
}

void TfrmBillBase::editBill()
{
    if (!m_doc->hasBill())
        return;
    const tamsa::bills::BillKind &kind = m_doc->kind();
    // The refusal checks a freshly loaded stored copy, not the screen; a non-empty message blocks
    // editing.
    if (kind.refuseEdit)
        if (const auto stored = LoadBill(connection(), kind, m_doc->billNo()))
            if (const QString m = kind.refuseEdit(*stored); !m.isEmpty()) {
                ShowMsg(m, MsgNotice);
                return;
            }
    IsNewBill = false;
    SetBillState(Editing);
    dbeBillNo->setReadOnly(true);
    m_doc->pad();
    refreshGrid();
    dbeBillDate->setFocus();
}

void TfrmBillBase::cancelEdit()
{
    // Reloading from the store discards every change on screen.
    openBill(CurrentBillNo);
    SetBillState(Browsing);
}

void TfrmBillBase::deleteLine()
{
    const int row = gdDetail->view()->currentIndex().row();
    // Nothing happens without a current row or with no lines.
    if (row < 0 || m_doc->lines().rowCount() == 0)
        return;
    // The declaration can veto deleting a line with a message.
    if (m_decl.refuseDeleteLine)
        if (const QString m = m_decl.refuseDeleteLine(*m_doc, row); !m.isEmpty()) {
            ShowMsg(m, MsgNotice);
            return;
        }
    m_doc->deleteLine(row);
    refreshGrid();
}

void TfrmBillBase::previousBill()
{
    // Moving back makes Next possible again. With no previous bill, the current one is reopened
    // and Previous is switched off.
    setActionOn(CommonAction::acNext, true);
    const QString no = m_doc->neighbour(false);
    if (!no.isEmpty())
        CurrentBillNo = no;
    openBill(CurrentBillNo);
    if (no.isEmpty())
        setActionOn(CommonAction::acPrevious, false);
}

void TfrmBillBase::nextBill()
{
    // Mirrors previousBill in the other direction.
    setActionOn(CommonAction::acPrevious, true);
    const QString no = m_doc->neighbour(true);
    if (!no.isEmpty())
        CurrentBillNo = no;
    openBill(CurrentBillNo);
    if (no.isEmpty())
        setActionOn(CommonAction::acNext, false);
}

void TfrmBillBase::searchBill()
{
    // Cancelling the list leaves no bill on show.
    openBill(SearchBill(context(), ModuleCode, this, ListCondition, ListConditionText, ListRows));
}

void TfrmBillBase::buildPrintMenu()
{
    // The standard template is made sure of first, so the menu always has an item to print from.
    m_printHost->ensureStandardTemplate();
    reports::BuildPrintMenu(
        ppmPrint, *m_printHost, [this](QAction *item) { guarded([this, item] { printBill(item); }); });
}

void TfrmBillBase::printBill(QAction *item)
{
    // Prints what is stored: the bill is reopened, and nothing prints if none is on show.
    openBill(CurrentBillNo);
    if (!m_doc->hasBill()) {
        ShowMsg(msg::BillNothingToPrint, MsgNotice);
        return;
    }
    // Only the lines that take part print; the empty rows stay on screen.
    reports::PrintTemplate(
        *m_printHost, item, ppmPrint, [this](QAction *a) { guarded([this, a] { printBill(a); }); },
        printPrompts ? *printPrompts : reports::defaultPrompts());
}

void TfrmBillBase::applyHeadTexts()
{
    if (!m_decl.headTexts)
        return;
    // An empty key retitles the window's title label; a key with no head label is ignored.
    const QHash<QString, QString> texts = m_decl.headTexts(m_doc->head());
    for (auto it = texts.begin(); it != texts.end(); ++it)
        if (QLabel *label = it.key().isEmpty() ? Label3 : headLabels.value(it.key()))
            label->setText(it.value());
}
