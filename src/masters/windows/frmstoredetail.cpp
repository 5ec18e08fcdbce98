/*
 * Store dialog that adds the single POS store rule to the declared fields. Loading remembers
 * whether the store already carried the mark. The check refuses a second marked store, or asks
 * before the mark is taken off. Writing drops IsPos wherever the box is hidden.
 */
#include "frmstoredetail.h"

#include "messages.h"
#include "questions.h"
#include "showmsg.h"

#include <QCheckBox>

using namespace tamsa;

TfrmStoreDetail::TfrmStoreDetail(AppContext &context, const MasterDeclaration &declaration, QWidget *owner)
    : TfrmAddEditBase(context, declaration, owner)
{
    // The box exists for every store but is shown only when posShown holds.
    editor(u"IsPos"_qs)->setVisible(posShown());
}

bool TfrmStoreDetail::posShown() const
{
    return context().session.posAccountSet && !context().session.posStoreChoice;
}

void TfrmStoreDetail::recordLoaded(const Result &row)
{
    // Only a saved mark counts, so the question in checkRecord comes up only when a mark that was
    // stored is being removed.
    m_wasPos = row.rowCount() > 0 && row.text(0, u"IsPos"_qs) == u"1";
}

bool TfrmStoreDetail::checkRecord()
{
    if (!posShown())
        return true;
    auto *box = static_cast<QCheckBox *>(editor(u"IsPos"_qs));
    if (box->isChecked()) {
        // Any other store that already has IsPos = 1 refuses this one. The code is compared after
        // trimming, so re-saving the marked store itself passes.
        const bool other
            = connection()
                  .exec(u"select 1 from B_Store where Code <> $1 and IsPos = 1"_qs, {textOf(u"Code"_qs).trimmed()})
                  .rowCount()
            > 0;
        if (other) {
            ShowMsg(msg::StoreOtherPos, MsgError);
            box->setChecked(false);
            return false;
        }
    } else if (m_wasPos && !AskYesNo(this, msg::StorePosClear, msg::TitleNotice, MsgNotice)) {
        box->setChecked(true);
        return false;
    }
    return true;
}

SaveResult TfrmStoreDetail::writeRecord(std::optional<qint64> key, const FieldValues &values)
{
    FieldValues row;
    // Where the box is hidden, IsPos is filtered out, so its stored value stays as it was.
    for (const auto &value : values)
        if (posShown() || value.first != u"IsPos")
            row.append(value);
    return TfrmAddEditBase::writeRecord(key, row);
}
