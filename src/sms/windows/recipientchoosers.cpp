/*
 * Maps each recipient source to a lookup spec for the code/name chooser, plus the column that
 * holds the mobile number. ChooseRecipient shows the chooser, reads the picked row again by its
 * code and returns that row's name and mobile. Clients, suppliers and employees reuse their
 * standard lookups, narrowed to rows with a non-empty MobilePhone. Members get a spec built here
 * over B_VIPCards, keyed by CardNo.
 */
#include "recipientchoosers.h"

#include "frmselect.h"
#include "lookups.h"

using namespace tamsa;

namespace {

struct Source
{
    LookupSpec spec;
    QString mobileField;
};

Source sourceOf(RecipientSource source)
{
    // The mobile test is ANDed onto any existing condition, which is put in parentheses so an "or"
    // inside it cannot widen the result. For example, a condition "a or b" becomes "(a or b) and
    // coalesce(MobilePhone, '') <> ''".
    auto withMobile = [](LookupKind kind, const QString &field) {
        LookupSpec spec = lookupSpec(kind);
        const QString has = u"coalesce(%1, '') <> ''"_qs.arg(field);
        spec.condition = spec.condition.isEmpty() ? has : u"(%1) and %2"_qs.arg(spec.condition, has);
        return Source {spec, field};
    };
    switch (source) {
    case RecipientSource::Client:
        return withMobile(LookupKind::Client, u"MobilePhone"_qs);
    case RecipientSource::Supplier:
        return withMobile(LookupKind::Supplier, u"MobilePhone"_qs);
    case RecipientSource::Employ:
        return withMobile(LookupKind::Employ, u"MobilePhone"_qs);
    case RecipientSource::Member:
        break;
    }
    // Member, and any value outside the three cases above, falls through to this spec.
    LookupSpec members;
    members.table = u"B_VIPCards"_qs;
    members.condition = u"coalesce(HolderTel, '') <> ''"_qs;
    members.caption = u"选择会员"_qs;
    members.codeCaption = u"卡号"_qs;
    members.nameCaption = u"持卡人"_qs;
    members.codeField = u"CardNo"_qs;
    members.nameField = u"HolderName"_qs;
    return {members, u"HolderTel"_qs};
}

} // namespace

QString RecipientSourceCaption(RecipientSource source)
{
    switch (source) {
    case RecipientSource::Client:
        return u"从客户中添加"_qs;
    case RecipientSource::Supplier:
        return u"从供应商中添加"_qs;
    case RecipientSource::Employ:
        return u"从员工中添加"_qs;
    case RecipientSource::Member:
        break;
    }
    return u"从会员中添加"_qs;
}

std::optional<SmsRecipient> ChooseRecipient(AppContext &context, RecipientSource source, QWidget *owner)
{
    const Source s = sourceOf(source);
    TfrmSelect chooser(context, s.spec, owner);
    if (chooser.exec() != QDialog::Accepted || !chooser.Selected)
        return std::nullopt;
    // The chooser gives back only the code, so the row is read again to get the name and mobile
    // columns. A row that is no longer there gives nullopt.
    const Result row = ReReadByCode(context.connection, s.spec, chooser.SelectedValue);
    if (row.rowCount() == 0)
        return std::nullopt;
    return SmsRecipient {row.text(0, s.spec.nameField), row.text(0, s.mobileField)};
}
