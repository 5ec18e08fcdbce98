/*
 * Describes each master's look-up as a LookupSpec and builds the chooser and match queries from
 * it. lookupSpec fills in the table, fixed condition, bound values and captions, and
 * colorsOfGroup, sizesOfGroup and goodsWithStockIn adjust one spec. FindExact and FindCandidates
 * number their own placeholders after the spec's values, so `condition` keeps $1.. and
 * `extraColumns` the slots right after them. FindGoodsChoices builds its goods query without a
 * spec.
 */
#include "lookups.h"

#include "masterrecord.h"
#include "sqltext.h"

namespace tamsa {

namespace {

LookupSpec spec(const QString &table, const QString &condition, const QString &caption, const QString &codeCaption,
    const QString &nameCaption, const QString &masterKey)
{
    // Fields not passed keep their defaults, so the code and name columns stay Code and Name
    // unless a case changes them.
    LookupSpec s;
    s.table = table;
    s.condition = condition;
    s.caption = caption;
    s.codeCaption = codeCaption;
    s.nameCaption = nameCaption;
    s.masterKey = masterKey;
    return s;
}

QString whereOf(const LookupSpec &s)
{
    // An empty condition becomes "1=1" so callers can always append " and ...". A non-empty one is
    // bracketed so that an "or" inside it cannot absorb the clauses appended after it.
    return s.condition.isEmpty() ? u"1=1"_qs : u"("_qs + s.condition + u')';
}

} // namespace

LookupSpec lookupSpec(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Client:
        return spec(u"B_Client"_qs, u"IsUsed=1"_qs, u"选择客户"_qs, u"客户代码"_qs, u"客户名称"_qs, u"frmClient"_qs);
    case LookupKind::Supplier:
        return spec(
            u"B_Supplier"_qs, u"IsUsed=1"_qs, u"选择供应商"_qs, u"供应商代码"_qs, u"供应商名称"_qs, u"frmSupplier"_qs);
    case LookupKind::Store:
        return spec(u"B_Store"_qs, u"IsUsed=1"_qs, u"选择仓库"_qs, u"仓库代码"_qs, u"仓库名称"_qs, u"frmStore"_qs);
    case LookupKind::Department:
        return spec(u"B_Department"_qs, {}, u"选择部门"_qs, u"代码"_qs, u"名称"_qs, u"frmDepartment"_qs);
    case LookupKind::ExeMan:
        return spec(
            u"B_Employ"_qs, u"IsExeMan=1"_qs, u"选择业务员"_qs, u"业务员代码"_qs, u"业务员名称"_qs, u"frmEmploy"_qs);
    case LookupKind::Employ:
        return spec(u"B_Employ"_qs, {}, u"选择员工"_qs, u"代码"_qs, u"姓名"_qs, u"frmEmploy"_qs);
    case LookupKind::PayType:
        return spec(u"B_PayType"_qs, {}, u"选择收付款方式"_qs, u"代码"_qs, u"名称"_qs, u"frmPayType"_qs);
    case LookupKind::Bank:
        return spec(u"B_Bank"_qs, {}, u"选择收付款帐户"_qs, u"代码"_qs, u"名称"_qs, u"frmBank"_qs);
    case LookupKind::SIOType:
        return spec(u"B_SIOType"_qs, {}, u"其他出入库类型列表"_qs, u"代码"_qs, u"名称"_qs, {});
    case LookupKind::Goods: {
        LookupSpec s
            = spec(u"B_Goods"_qs, u"IsUsed=1"_qs, u"选择货品"_qs, u"货品代码"_qs, u"货品名称"_qs, u"frmGoods"_qs);
        // This stock column sums every store.
        s.extraColumns = u"(select sum(Quantity) from D_Stock where D_Stock.GoodsId = B_Goods.GoodsId) as SQty"_qs;
        s.extraCaption = u"库存数量"_qs;
        s.barcodeField = u"BarCode"_qs;
        return s;
    }
    case LookupKind::Color: {
        LookupSpec s = spec(u"B_Color"_qs, {}, u"选择颜色尺码"_qs, u"代码"_qs, u"名称"_qs, {});
        s.idField = u"ColorId"_qs;
        return s;
    }
    case LookupKind::Size: {
        LookupSpec s = spec(u"B_Size"_qs, {}, u"选择颜色尺码"_qs, u"代码"_qs, u"名称"_qs, {});
        s.idField = u"SizeId"_qs;
        return s;
    }
    case LookupKind::VIPCard: {
        LookupSpec s = spec(u"B_VIPCards"_qs, u"CardState = $1 and CardType = $2"_qs, u"选择会员卡"_qs, u"会员卡号"_qs,
            u"持卡人"_qs, {});
        // The card condition takes $1 and $2 from `params`, so a value a query adds is bound from
        // $3.
        s.params = {u"有效"_qs, u"储值卡"_qs};
        s.codeField = u"CardNo"_qs;
        s.nameField = u"HolderName"_qs;
        s.extraColumns = u"Amount"_qs;
        s.extraCaption = u"卡内余额"_qs;
        return s;
    }
    }
    // A value outside the enum gets an empty spec.
    return {};
}

LookupSpec colorsOfGroup(qint64 colorGroupId)
{
    LookupSpec s = lookupSpec(LookupKind::Color);
    // The group's condition replaces the colour list's own and binds the group as $1; the captions
    // and ColorId column stay.
    s.condition = u"ColorId in (select ColorId from B_CGroupDetail where CGroupId = $1)"_qs;
    s.params = {colorGroupId};
    return s;
}

LookupSpec sizesOfGroup(qint64 sizeGroupId)
{
    LookupSpec s = lookupSpec(LookupKind::Size);
    s.condition = u"SizeId in (select SizeId from B_SGroupDetail where SGroupId = $1)"_qs;
    s.params = {sizeGroupId};
    return s;
}

LookupSpec goodsWithStockIn(qint64 storeId)
{
    LookupSpec s = lookupSpec(LookupKind::Goods);
    if (storeId > 0) {
        // The store's slot is numbered after `params` (none for goods, so $1) because
        // FindCandidates binds `extraParams` right after them. The condition is untouched, so the
        // store changes only the stock column.
        s.extraParams = {storeId};
        s.extraColumns = u"(select sum(Quantity) from D_Stock where D_Stock.GoodsId = B_Goods.GoodsId "
                         "and D_Stock.StoreId = $%1) as SQty"_qs.arg(s.params.size() + 1);
    }
    return s;
}

Result FindExact(Connection &connection, const LookupSpec &spec, const QString &column, const QString &value)
{
    // The value is bound last: for a card look-up it becomes $3. `extraParams` are not bound,
    // since the extra columns are not selected.
    Params params = spec.params;
    params.push_back(value);
    return connection.exec(
        u"select * from %1 where %2 and %3 = $%4 order by %5"_qs.arg(sqlIdentifier(spec.table), whereOf(spec),
            sqlIdentifier(column), QString::number(params.size()), sqlIdentifier(spec.codeField)),
        params);
}

Result FindCandidates(Connection &connection, const LookupSpec &spec, FilterBy by, const QString &filter)
{
    QStringList columns {sqlIdentifier(spec.codeField), sqlIdentifier(spec.nameField)};
    if (!spec.idField.isEmpty())
        columns << sqlIdentifier(spec.idField);
    if (!spec.extraColumns.isEmpty())
        columns << spec.extraColumns;
    // Placeholders run `params`, then `extraParams`, then the filter: for goodsWithStockIn(5) the
    // store is $1 and the filter $2.
    Params params = spec.params;
    params.insert(params.end(), spec.extraParams.begin(), spec.extraParams.end());
    QString where = whereOf(spec);
    if (!filter.isEmpty()) {
        params.push_back(likeContains(filter));
        // One slot serves every alternative below. Code matches only the code column, Name only
        // the name column, and CodeOrName matches both, plus the bar code when the spec has one.
        const QString slot = u"$%1"_qs.arg(params.size());
        QStringList matches;
        if (by != FilterBy::Name)
            matches << sqlIdentifier(spec.codeField) + u" like "_qs + slot;
        if (by != FilterBy::Code)
            matches << sqlIdentifier(spec.nameField) + u" like "_qs + slot;
        if (by == FilterBy::CodeOrName && !spec.barcodeField.isEmpty())
            matches << sqlIdentifier(spec.barcodeField) + u" like "_qs + slot;
        where += u" and ("_qs + matches.join(u" or "_qs) + u')';
    }
    // Ordering by the code as text in the "C" collation sorts by bytes, whatever the database's
    // locale.
    return connection.exec(u"select %1 from %2 where %3 order by %4::text collate \"C\""_qs.arg(
                               columns.join(u", "_qs), sqlIdentifier(spec.table), where, sqlIdentifier(spec.codeField)),
        params);
}

Result ReReadByCode(Connection &connection, const LookupSpec &spec, const QString &code)
{
    return connection.exec(
        u"select * from %1 where %2 = $1"_qs.arg(sqlIdentifier(spec.table), sqlIdentifier(spec.codeField)), {code});
}

Result FindGoodsChoices(Connection &connection, GoodsFilter by, const QString &text, const QString &storeId)
{
    Params params;
    QString store;
    // A store id is bound as $1 and compared as text with StoreId, so the filter text then takes
    // $2.
    if (!storeId.trimmed().isEmpty()) {
        params.push_back(storeId.trimmed());
        store = u" and s.StoreId::text = $1"_qs;
    }
    QString where = u"IsUsed = 1"_qs;
    if (!text.isEmpty()) {
        // The code filter is a prefix (escaped text plus %), and the others match anywhere: code
        // "A1" matches "A10" but not "BA1".
        params.push_back(by == GoodsFilter::Code ? likeEscape(text) + u'%' : likeContains(text));
        const QString slot = u"$%1"_qs.arg(params.size());
        switch (by) {
        case GoodsFilter::First:
            where += u" and (Code like %1 or Name like %1 or BarCode like %1)"_qs.arg(slot);
            break;
        case GoodsFilter::Code:
            where += u" and Code like "_qs + slot;
            break;
        case GoodsFilter::Name:
            where += u" and Name like "_qs + slot;
            break;
        case GoodsFilter::BarCode:
            where += u" and BarCode like "_qs + slot;
            break;
        }
    }
    // `store` narrows only the stock subquery, never the goods listed.
    return connection.exec(u"select GoodsId, Code, BarCode, Name, Model, Unit1, SPrice1, SPrice2, SPrice3, SPrice4, "
                           "(select sum(s.Quantity) from D_Stock s where s.GoodsId = B_Goods.GoodsId%1) as StockQty "
                           "from B_Goods where %2 order by Code::text collate \"C\""_qs.arg(store, where),
        params);
}

} // namespace tamsa
