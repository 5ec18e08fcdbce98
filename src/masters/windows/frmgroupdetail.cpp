/*
 * Backs the colour or size group dialog. tablesOf picks the group, detail and item tables for the
 * kind; recordLoaded fills the member list and the candidate list from them; and the move buttons
 * shift items between the two lists in memory only. m_shown keeps the member ids as loaded, so
 * writeRecord can tell whether the membership changed. The save writes the group, replaces all its
 * detail rows with the current members, and rebuilds bar codes only after a change.
 */
#include "frmgroupdetail.h"

#include "errorguard.h"
#include "messages.h"
#include "showmsg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tamsa;

namespace {
// Table and key names that the SQL splices in with arg, one set per GroupKind.
struct GroupTables
{
    QString group, detail, groupKey, item, itemKey;
};
GroupTables tablesOf(GroupKind kind)
{
    // Any kind other than Color gets the size tables.
    return kind == GroupKind::Color
        ? GroupTables {u"B_CGroup"_qs, u"B_CGroupDetail"_qs, u"CGroupId"_qs, u"B_Color"_qs, u"ColorId"_qs}
        : GroupTables {u"B_SGroup"_qs, u"B_SGroupDetail"_qs, u"SGroupId"_qs, u"B_Size"_qs, u"SizeId"_qs};
}
} // namespace

TfrmGroupDetail::TfrmGroupDetail(
    AppContext &context, const MasterDeclaration &declaration, GroupKind kind, QWidget *owner)
    : TfrmAddEditBase(context, declaration, owner)
    , lstSelect(new QListWidget(this))
    , lstALL(new QListWidget(this))
    , spbAddOne(new QPushButton(u"<"_qs, this))
    , spbAddAll(new QPushButton(u"<<"_qs, this))
    , spbDelOne(new QPushButton(u">"_qs, this))
    , spbDelAll(new QPushButton(u">>"_qs, this))
    , m_kind(kind)
{
    lstSelect->setObjectName(u"lstSelect"_qs);
    lstALL->setObjectName(u"lstALL"_qs);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(msg::GroupMembers, this), 0, 0);
    grid->addWidget(new QLabel(kind == GroupKind::Color ? msg::GroupColors : msg::GroupSizes, this), 0, 2);
    grid->addWidget(lstSelect, 1, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {spbAddOne, spbAddAll, spbDelOne, spbDelAll})
        moves->addWidget(b);
    moves->addStretch();
    grid->addLayout(moves, 1, 1);
    grid->addWidget(lstALL, 1, 2);
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, grid);

    connect(spbAddOne, &QPushButton::clicked, this, [this] { addOne(); });
    connect(spbAddAll, &QPushButton::clicked, this, [this] { addAll(); });
    connect(spbDelOne, &QPushButton::clicked, this, [this] { guarded([this] { removeOne(); }); });
    connect(spbDelAll, &QPushButton::clicked, this, [this] { guarded([this] { removeAll(); }); });
    connect(lstALL, &QListWidget::itemDoubleClicked, this, [this] { addOne(); });
    connect(lstSelect, &QListWidget::itemDoubleClicked, this, [this] { guarded([this] { removeOne(); }); });
}

void TfrmGroupDetail::recordLoaded(const Result &row)
{
    const GroupTables t = tablesOf(m_kind);
    // A new record has no row and so group 0, which puts every item in the candidate list.
    const qint64 group = row.rowCount() > 0 ? row.text(0, t.groupKey).toLongLong() : 0;
    const auto fill = [](QListWidget *list, const Result &r) {
        list->clear();
        for (int i = 0; i < r.rowCount(); ++i) {
            // Column 1, the name, is the visible text; column 0, the item id, is kept in
            // Qt::UserRole, where members reads it back.
            auto *item = new QListWidgetItem(r.text(i, 1), list);
            item->setData(Qt::UserRole, r.text(i, 0).toLongLong());
        }
    };
    // Members are the items joined through the detail table, and candidates are all items not in
    // it for this group. Both are ordered by Code, so together they list each item once.
    fill(lstSelect,
        connection().exec(
            u"select b.%1, b.Name from %2 a join %3 b on b.%1 = a.%1 where a.%4 = $1 order by b.Code"_qs.arg(
                t.itemKey, t.detail, t.item, t.groupKey),
            {group}));
    fill(lstALL,
        connection().exec(
            u"select %1, Name from %2 where %1 not in (select %1 from %3 where %4 = $1) order by Code"_qs.arg(
                t.itemKey, t.item, t.detail, t.groupKey),
            {group}));
    // Recorded before any move, so writeRecord compares against what was loaded.
    m_shown = members();
    // For group -1 the lists and buttons stay disabled and the save action is switched off;
    // EditMode 2 disables the lists and buttons too.
    const bool open = EditMode != 2 && group != -1;
    for (QWidget *w : std::initializer_list<QWidget *> {lstSelect, lstALL, spbAddOne, spbAddAll, spbDelOne, spbDelAll})
        w->setEnabled(open);
    if (group == -1)
        setActionOn(CommonAction::acSave, false);
}

QList<qint64> TfrmGroupDetail::members() const
{
    QList<qint64> ids;
    for (int i = 0; i < lstSelect->count(); ++i)
        ids << lstSelect->item(i)->data(Qt::UserRole).toLongLong();
    return ids;
}

void TfrmGroupDetail::move(QListWidget *from, QListWidget *to, bool all)
{
    // For all, the wildcard "*" matches every item's text. Each item is taken out at its current
    // row and appended to the end of the other list, so moved items lose their Code order until
    // the next load.
    const QList<QListWidgetItem *> chosen = all ? from->findItems(u"*"_qs, Qt::MatchWildcard) : from->selectedItems();
    for (QListWidgetItem *item : chosen)
        to->addItem(from->takeItem(from->row(item)));
}

void TfrmGroupDetail::addOne()
{
    move(lstALL, lstSelect, false);
}

void TfrmGroupDetail::addAll()
{
    move(lstALL, lstSelect, true);
}

bool TfrmGroupDetail::usedByGoods()
{
    // With EditMode 0 or no key there is no saved group for goods to use, so removal is allowed
    // without a query.
    if (EditMode == 0 || KeyValue.isEmpty())
        return false;
    const GroupTables t = tablesOf(m_kind);
    if (connection()
            .exec(u"select 1 from B_Goods where %1 = $1 limit 1"_qs.arg(t.groupKey), {KeyValue.toLongLong()})
            .rowCount()
        == 0)
        return false;
    // The warning is shown here, so callers only need to skip the move when this returns true.
    ShowMsg(m_kind == GroupKind::Color ? msg::ColorGroupUsed : msg::SizeGroupUsed, msg::TitleWarning, MsgWarning);
    return true;
}

void TfrmGroupDetail::removeOne()
{
    // Only removal is checked, never adding. With no selection the database is not queried at all.
    if (!lstSelect->selectedItems().isEmpty() && !usedByGoods())
        move(lstSelect, lstALL, false);
}

// Goods that use the group keep their colours (sizes) whichever button is used.
void TfrmGroupDetail::removeAll()
{
    if (lstSelect->count() > 0 && !usedByGoods())
        move(lstSelect, lstALL, true);
}

SaveResult TfrmGroupDetail::writeRecord(std::optional<qint64> key, const FieldValues &values)
{
    const GroupTables t = tablesOf(m_kind);
    Transaction transaction(connection());
    const SaveResult saved = SaveMasterRecord(connection(), {t.group, t.groupKey}, key, values);
    if (saved.status != SaveStatus::Saved)
        return saved;
    // Membership is rewritten whole: every detail row of the group is deleted, then one row is
    // inserted per member id from the integer array. An empty list leaves the group with no rows.
    // saved.key makes this work for a new group too.
    const QList<qint64> now = members();
    connection().exec(u"delete from %1 where %2 = $1"_qs.arg(t.detail, t.groupKey), {saved.key});
    connection().exec(
        u"insert into %1 (%2, %3) select $1, unnest($2::integer[])"_qs.arg(t.detail, t.groupKey, t.itemKey),
        {saved.key, intArray(now)});
    // The comparison includes order, so moving an item out and back in also counts as a change and
    // triggers the rebuild.
    if (now != m_shown)
        RebuildGroupBarCodes(connection(), m_kind, saved.key);
    transaction.commit();
    // After the commit the saved membership becomes the new baseline, so a second save without
    // moves skips the rebuild.
    m_shown = now;
    return saved;
}
