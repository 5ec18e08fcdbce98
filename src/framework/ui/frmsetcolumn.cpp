/*
 * Lets the operator choose which non-fixed columns of a grid are shown, using two partner
 * ColumnLists for hidden and shown titles. Items move between the lists by the arrow buttons, by
 * double-click or by dragging, and every move emits changed on both lists. The dialog fills the
 * lists from the grid's columns in display order. OK stays enabled only while at least one title
 * is shown. On OK, each non-fixed column is shown when its title is in the shown list and hidden
 * otherwise. Only the text of an item is carried between lists, so titles are the sole link back
 * to the grid's columns.
 */
#include "frmsetcolumn.h"

#include "datagrid.h"
#include "messages.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tamsa;

// The list inside a ColumnList: drags start here and land only on the partner.
class ColumnListWidget : public QListWidget
{
public:
    explicit ColumnListWidget(ColumnList *owner)
        : QListWidget(owner)
        , m_owner(owner)
    {
        // Extended selection lets several titles be moved by one drag or one button press.
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { acceptFromPartner(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { acceptFromPartner(event); }
    void dropEvent(QDropEvent *event) override
    {
        if (isFromPartner(event)) {
            m_owner->takeFromPartner(false);
            // The source view does not remove any rows itself after the drop, because
            // takeFromPartner has already moved them.
            event->setDropAction(Qt::IgnoreAction); // the items were moved here already
            event->accept();
        } else {
            // Drops from the list itself are refused, so titles cannot be reordered within one
            // list.
            event->ignore();
        }
    }

private:
    bool isFromPartner(QDropEvent *event) const
    {
        // The source is matched by widget; while no partner is set, every drop is refused.
        return m_owner->m_partner && event->source() == m_owner->m_partner->list();
    }
    void acceptFromPartner(QDragMoveEvent *event)
    {
        if (isFromPartner(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    ColumnList *m_owner;
};

ColumnList::ColumnList(QWidget *parent)
    : QWidget(parent)
{
    m_list = new ColumnListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        // The partner takes this list's selected items, so the double-clicked item (and any others
        // selected) moves across.
        if (m_partner)
            m_partner->takeFromPartner(false);
    });
}

void ColumnList::takeFromPartner(bool all)
{
    if (!m_partner)
        return;
    QListWidget *from = m_partner->list();
    // The index advances only when an item stays, because takeItem shifts the later items down.
    // Example: with a, b and c, where a and b are selected: at i=0 a is taken, b moves to 0 and is
    // taken, then c stays and i becomes 1, which ends the loop.
    for (int i = 0; i < from->count();) {
        if (all || from->item(i)->isSelected())
            m_list->addItem(from->takeItem(i)->text());
        else
            ++i;
    }
    // Both lists emit changed even when nothing was selected or moved.
    emit changed();
    emit m_partner->changed();
}

QStringList ColumnList::items() const
{
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i)
        texts << m_list->item(i)->text();
    return texts;
}

TfrmSetColumn::TfrmSetColumn(AppContext &context, DataGrid *grid, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , lstALL(new ColumnList(this))
    , lstSelect(new ColumnList(this))
    , spbAddOne(new QPushButton(u">"_qs, this))
    , spbAddAll(new QPushButton(u">>"_qs, this))
    , spbDelOne(new QPushButton(u"<"_qs, this))
    , spbDelAll(new QPushButton(u"<<"_qs, this))
    , spbOK(new QPushButton(msg::ButtonOk, this))
    , spbCancel(new QPushButton(msg::ButtonCancel, this))
    , m_grid(grid)
{
    setWindowTitle(msg::SetColumnCaption);
    lstALL->setObjectName(u"lstALL"_qs);
    lstSelect->setObjectName(u"lstSelect"_qs);
    // Each list needs the other as its partner; without it, the buttons, double-clicks and drops
    // do nothing.
    lstALL->setPartner(lstSelect);
    lstSelect->setPartner(lstALL);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(msg::SetColumnAll, this), 0, 0);
    layout->addWidget(new QLabel(msg::SetColumnSelected, this), 0, 2);
    layout->addWidget(lstALL, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {spbAddOne, spbAddAll, spbDelOne, spbDelAll})
        moves->addWidget(b);
    moves->addStretch();
    layout->addLayout(moves, 1, 1);
    layout->addWidget(lstSelect, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spbOK);
    buttons->addWidget(spbCancel);
    layout->addLayout(buttons, 2, 0, 1, 3);

    // ">" and ">>" pull from lstALL into lstSelect; "<" and "<<" pull the other way.
    connect(spbAddOne, &QPushButton::clicked, lstSelect, [this] { lstSelect->takeFromPartner(false); });
    connect(spbAddAll, &QPushButton::clicked, lstSelect, [this] { lstSelect->takeFromPartner(true); });
    connect(spbDelOne, &QPushButton::clicked, lstALL, [this] { lstALL->takeFromPartner(false); });
    connect(spbDelAll, &QPushButton::clicked, lstALL, [this] { lstALL->takeFromPartner(true); });
    // Only lstSelect is connected to updateOk, but takeFromPartner emits on both lists, so every
    // move refreshes OK.
    connect(lstSelect, &ColumnList::changed, this, &TfrmSetColumn::updateOk);
    connect(spbOK, &QPushButton::clicked, this, &TfrmSetColumn::apply);
    connect(spbCancel, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

void TfrmSetColumn::fill()
{
    // Fixed columns are skipped here and in apply, so their visibility is never changed.
    for (const ColumnSpec &c : m_grid->columns()) { // display order
        if (c.fixed)
            continue;
        (c.visible ? lstSelect : lstALL)->list()->addItem(c.title);
    }
    updateOk();
}

void TfrmSetColumn::updateOk()
{
    // OK stays disabled while lstSelect is empty, so the non-fixed columns cannot all be hidden.
    spbOK->setEnabled(lstSelect->list()->count() > 0);
}

void TfrmSetColumn::apply()
{
    // Columns sharing a title are shown or hidden together.
    const QStringList shown = lstSelect->items();
    const auto &columns = m_grid->model()->columns();
    // The model's columns are walked by index and matched by title, so the model's order need not
    // match the display order used in fill. For example, two columns both titled "Qty" follow the
    // single "Qty" entry.
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].fixed)
            m_grid->setColumnVisible(i, shown.contains(columns[i].title));
    accept();
}
