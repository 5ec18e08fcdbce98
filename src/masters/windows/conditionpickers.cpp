/*
 * Maps a condition's rType to a chooser. List types run their lookup with an empty code and return
 * the picked row's id and Name. Tree types open the category chooser and return its code and name.
 * An rType found in neither table, a failed or empty lookup, or an empty chosen code gives no
 * value.
 */
#include "conditionpickers.h"

#include "frmselect.h"
#include "masterwindows.h"

using namespace tamsa;

namespace {

using Lookup = bool (*)(AppContext &, const QString &, const QString &, Result &);

struct ListPicker
{
    int rType;
    Lookup lookup;
    const char *idField;
};

// Types 14 and 15 both return EmployId, each from a different lookup.
const ListPicker ListPickers[] = {
    {11, LookupClient, "ClientId"},
    {12, LookupSupplier, "SupplierId"},
    {13, LookupStore, "StoreId"},
    {14, LookupExeMan, "EmployId"},
    {15, LookupEmploy, "EmployId"},
    {25, LookupSIOType, "TypeId"},
};

struct TreePicker
{
    int rType;
    const char *moduleCode;
};

const TreePicker TreePickers[] = {
    {21, "frmGoodsType"},
    {22, "frmClientType"},
    {23, "frmStoreType"},
    {24, "frmArea"},
};

} // namespace

std::optional<PickedValue> PickConditionValue(AppContext &context, QWidget *owner, int rType)
{
    for (const ListPicker &p : ListPickers) {
        if (p.rType != rType)
            continue;
        // Nothing typed: the chooser opens on the whole list.
        Result found;
        if (!p.lookup(context, u"Code"_qs, QString(), found) || found.rowCount() == 0)
            return std::nullopt;
        // Only row 0 of the result is read; the id column differs from picker to picker, while the
        // name always comes from Name.
        return PickedValue {found.text(0, QLatin1String(p.idField)), found.text(0, u"Name"_qs)};
    }
    for (const TreePicker &p : TreePickers) {
        if (p.rType != rType)
            continue;
        const auto [code, name] = ChooseCategory(context, QLatin1String(p.moduleCode), owner);
        if (code.isEmpty())
            return std::nullopt;
        return PickedValue {code, name};
    }
    return std::nullopt;
}
