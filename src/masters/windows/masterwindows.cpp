/*
 * Tables of master-list and category-tree declarations, and the entry points that turn a module
 * code into a window. Small builder functions make FieldDecl values, and decorators such as onTab,
 * managerOnly and pos change copies of them. The declarations are composed into per-module
 * MasterDeclarations or TreeDeclarations, each table built once on first use. CreateMasterWindow,
 * OpenNewRecord and ChooseCategory look a module up in these tables and open the matching list
 * window, new-record dialog or tree chooser.
 */
#include "masterwindows.h"

#include "dictionary.h"
#include "frmaddeditbase.h"
#include "frmbasedatabase.h"
#include "frmgoods.h"
#include "frmgoodsdetail.h"
#include "frmgroupdetail.h"
#include "frmstorealarm.h"
#include "frmstoredetail.h"
#include "frmtreeeditbase.h"
#include "masterimport.h"
#include "messages.h"
#include "recordeditor.h"
#include "sqltext.h"

#include <QHash>
#include <memory>

using namespace tamsa;

namespace {

FieldDecl text(const QString &column, const QString &caption)
{
    // All other members keep FieldDecl's defaults: a Text field above the pages, with no choices
    // and no flags.
    return {column, caption};
}
FieldDecl kind(const QString &column, const QString &caption, FieldKind k)
{
    FieldDecl f {column, caption};
    f.kind = k;
    return f;
}
FieldDecl lookup(const QString &column, const QString &caption, const QString &sql)
{
    FieldDecl f = kind(column, caption, FieldKind::Lookup);
    f.lookupSql = sql;
    return f;
}
// A category's code, chosen in the tree of `tree`.
FieldDecl category(const QString &column, const QString &caption, const QString &tree)
{
    FieldDecl f = kind(column, caption, FieldKind::Category);
    f.tree = tree;
    return f;
}
FieldDecl choice(const QString &column, const QString &caption, const QStringList &choices)
{
    FieldDecl f = kind(column, caption, FieldKind::Choice);
    f.choices = choices;
    return f;
}
FieldDecl check(const QString &column, const QString &caption, const QString &newValue, bool inverted = false)
{
    FieldDecl f = kind(column, caption, FieldKind::Check);
    f.newValue = newValue;
    f.inverted = inverted;
    return f;
}

FieldDecl number(const QString &column, const QString &caption)
{
    return kind(column, caption, FieldKind::Number);
}
// The decorators take the field by value and return the changed copy, so they nest, as in
// managerOnly(number(…)).
FieldDecl onTab(FieldDecl f, const QString &tab)
{
    f.tab = tab;
    return f;
}
FieldDecl managerOnly(FieldDecl f)
{
    f.managerOnly = true;
    return f;
}
// pos also forces the promotion page, overriding any page set earlier.
FieldDecl pos(FieldDecl f)
{
    f.posOnly = true;
    f.tab = msg::TabPromotion;
    return f;
}
// Fixed choices stored as numbers, offered in a box.
FieldDecl values(const QString &column, const QString &caption, const QList<std::pair<int, QString>> &items)
{
    // Each pair becomes a row of a VALUES list, with the text passed through sqlLiteral. For
    // example, {3, text} gives "(3, <literal>)", and the rows are joined by ", " into "select *
    // from (values …) as v". The Lookup then stores the number and shows the text.
    QStringList rows;
    for (const auto &[value, text] : items)
        rows << u"(%1, %2)"_qs.arg(value).arg(sqlLiteral(text));
    return lookup(column, caption, u"select * from (values %1) as v"_qs.arg(rows.join(u", "_qs)));
}

// Clients and suppliers: the same dialog but for the client's category, credit and price level.
MasterDeclaration partyDeclaration(bool client)
{
    const QString who = client ? u"客户"_qs : u"供应商"_qs;
    // The opening balance is the client's FirstReceive or the supplier's FirstPay, and only a
    // system manager may change it.
    QList<FieldDecl> f {text(u"Code"_qs, who + u"编码"_qs), text(u"Name"_qs, who + u"简称"_qs),
        check(u"IsUsed"_qs, msg::Suspended, u"1"_qs, true),
        managerOnly(
            number(client ? u"FirstReceive"_qs : u"FirstPay"_qs, client ? u"期初应收款："_qs : u"期初应付款："_qs))};
    // Each call appends at once, so the order of the base/other calls is the order of the fields
    // in the dialog.
    const auto base = [&](FieldDecl d) { f << onTab(std::move(d), msg::TabBase); };
    const auto other = [&](FieldDecl d) { f << onTab(std::move(d), msg::TabOther); };
    base(text(u"FullName"_qs, who + u"全称"_qs));
    base(text(u"Contactor"_qs, u"联系人"_qs));
    // Only clients have a category; both parties share the area tree.
    if (client)
        base(category(u"TypeCode"_qs, u"客户类别"_qs, u"frmClientType"_qs));
    base(text(u"Phone"_qs, u"电话"_qs));
    base(text(u"MobilePhone"_qs, u"手机"_qs));
    base(text(u"Fax"_qs, u"传真"_qs));
    base(text(u"PostCode"_qs, u"邮编"_qs));
    base(text(u"Address"_qs, u"地址"_qs));
    base(text(u"EMail"_qs, u"EMail"_qs));
    base(category(u"AreaCode"_qs, u"所属地区"_qs, u"frmArea"_qs));
    other(text(u"Bank"_qs, u"开户银行"_qs));
    other(text(u"BankId"_qs, u"银行帐号"_qs));
    other(text(u"TaxId"_qs, u"纳税号"_qs));
    other(text(u"Memo"_qs, u"备注"_qs));
    other(text(u"Url"_qs, u"网址"_qs));
    if (client) {
        other(number(u"Credit"_qs, u"信誉额度(元)"_qs));
        other(lookup(u"PriceLevel"_qs, u"售价级别"_qs, u"select LID, Name from B_PriceLevel order by LID"_qs));
    }
    // Aggregate order: module, caption, fields, automatic code width 4, name-empty message,
    // save-failed message. Everything else keeps its default.
    MasterDeclaration m {client ? u"frmClient"_qs : u"frmSupplier"_qs, who + u"资料编辑"_qs, f, 4,
        client ? msg::ClientNameEmpty : msg::SupplierNameEmpty,
        client ? msg::ClientSaveFailed : msg::SupplierSaveFailed};
    // Each running balance pairs the opening column with the balance column it feeds.
    m.runningBalances
        = {client ? std::pair {u"FirstReceive"_qs, u"Receive"_qs} : std::pair {u"FirstPay"_qs, u"Payable"_qs}};
    // Only clients have values the dialog refuses; suppliers keep an empty list.
    if (client)
        m.reserved
            = {{u"Code"_qs, u"SK9898"_qs, msg::ClientReservedCode}, {u"Name"_qs, u"散客"_qs, msg::ClientReservedName}};
    m.importKind = int(client ? ImportKind::Clients : ImportKind::Suppliers);
    return m;
}

MasterDeclaration goodsDeclaration()
{
    QList<FieldDecl> f {
        text(u"Code"_qs, u"货品代码"_qs), text(u"Name"_qs, u"货品简称"_qs), text(u"BarCode"_qs, u"条 形 码"_qs)};
    const auto base = [&](FieldDecl d) { f << onTab(std::move(d), msg::TabBase); };
    const auto other = [&](FieldDecl d) { f << onTab(std::move(d), msg::TabOther); };
    base(text(u"FullName"_qs, u"货品全称"_qs));
    base(text(u"Model"_qs, u"型号规格"_qs));
    // An empty choice list gives a free-text box whose text is stored.
    base(choice(u"Brand"_qs, u"品  牌"_qs, {}));
    base(category(u"TypeCode"_qs, u"货品类别"_qs, u"frmGoodsType"_qs));
    base(text(u"Unit1"_qs, u"基本单位"_qs));
    base(text(u"Unit2"_qs, u"包装单位"_qs));
    base(number(u"UnitRate"_qs, u"包装规格"_qs));
    // The average cost is marked as a cost field, so without the "CPrice" right it is masked and
    // not written.
    FieldDecl cost = number(u"CPrice"_qs, u"成本均价"_qs);
    cost.cost = true;
    base(cost);
    base(number(u"SPrice1"_qs, u"零售价"_qs));
    base(number(u"SPrice2"_qs, u"销售价2"_qs));
    base(number(u"SPrice3"_qs, u"销售价3"_qs));
    base(number(u"SPrice4"_qs, u"销售价4"_qs));
    base(number(u"GoodsDiscount"_qs, u"零售折扣"_qs));
    // The stored numbers are 3, 2, 1 and 0, in the order the box offers them.
    base(values(u"CSOptions"_qs, u"颜色尺码选项"_qs,
        {{3, u"需要颜色和尺码"_qs}, {2, u"只需要尺码"_qs}, {1, u"只需要颜色"_qs}, {0, u"都不需要"_qs}}));
    base(lookup(
        u"CGroupId"_qs, u"颜 色 组"_qs, u"select CGroupId, Name from B_CGroup where CGroupId > 0 order by Name"_qs));
    base(lookup(
        u"SGroupId"_qs, u"尺 码 组"_qs, u"select SGroupId, Name from B_SGroup where SGroupId > 0 order by Name"_qs));
    FieldDecl format
        = values(u"BarFormat"_qs, u"条码格式"_qs, {{1, u"货品条码+颜色+尺码"_qs}, {2, u"货品条码+尺码+颜色"_qs}});
    // New goods start on format 1.
    format.newValue = u"1"_qs;
    base(format);
    other(number(u"TopQty"_qs, u"库存上限"_qs));
    other(number(u"DownQty"_qs, u"库存下限"_qs));
    other(number(u"SpaceQty"_qs, u"断码报警数"_qs));
    other(text(u"PArea"_qs, u"生产厂家"_qs));
    other(text(u"MemCode"_qs, u"助记码"_qs));
    other(text(u"Memo"_qs, u"备注"_qs));
    other(check(u"IsUsed"_qs, msg::Suspended, u"1"_qs, true));
    other(check(u"IsStock"_qs, u"非库存商品"_qs, u"1"_qs, true));
    // Every promotion field goes on the promotion page and is shown only when the account set runs
    // the front desk.
    f << pos(kind(u"SPBeginDate"_qs, u"开始时间"_qs, FieldKind::DateTime))
      << pos(kind(u"SPEndDate"_qs, u"结束时间"_qs, FieldKind::DateTime))
      << pos(number(u"SPQuantity"_qs, u"促 销 量"_qs));
    FieldDecl made = pos(number(u"SPMakeQty"_qs, u"已促销量"_qs));
    // SPMakeQty is shown but never written by this dialog.
    made.readOnly = true;
    f << made << pos(number(u"SPPrice"_qs, u"促 销 价"_qs)) << pos(number(u"SPBillQty"_qs, u"每单限量"_qs))
      << pos(number(u"InsiderPrice"_qs, u"会 员 价"_qs)) << pos(number(u"LowPrice"_qs, u"特　价"_qs))
      << pos(check(u"IsLowPrice"_qs, u"特价商品"_qs, u"0"_qs));
    MasterDeclaration m {u"frmGoods"_qs, u"货品资料编辑"_qs, f, 5, msg::GoodsNameEmpty, msg::GoodsSaveFailed};
    // The masked list columns come from the module's cost fields, which are separate from the
    // `cost` flag on CPrice above.
    m.costFields = MasterCostFields(m.moduleCode);
    m.importKind = int(ImportKind::Goods);
    m.searchFields = {u"货品代码|Code"_qs, u"货品名称|Name"_qs, u"条形码|BarCode"_qs};
    // Goods open their own dialog class instead of the plain field dialog.
    m.detail = [](AppContext &context, const MasterDeclaration &decl, QWidget *owner) -> TfrmAddEditBase * {
        return new TfrmGoodsDetail(context, decl, owner);
    };
    return m;
}

MasterDeclaration groupDeclaration(bool colors)
{
    const QString what = colors ? u"颜色组"_qs : u"尺码组"_qs;
    // Automatic code width 0, and only Name and Memo fields.
    MasterDeclaration m {colors ? u"frmCGroup"_qs : u"frmSGroup"_qs, what + u"资料--编辑"_qs,
        {text(u"Name"_qs, what + u"名"_qs), text(u"Memo"_qs, u"备注"_qs)}, 0,
        colors ? msg::ColorGroupNameEmpty : msg::SizeGroupNameEmpty, msg::SaveFailedSameCode};
    m.systemRows = true;
    m.hideSearch = true;
    m.hideExport = true;
    m.deleteFirst = {colors ? u"B_CGroupDetail"_qs : u"B_SGroupDetail"_qs};
    // `colors` is captured by value, so each factory keeps its kind after groupDeclaration has
    // returned.
    m.detail = [colors](AppContext &context, const MasterDeclaration &decl, QWidget *owner) -> TfrmAddEditBase * {
        return new TfrmGroupDetail(context, decl, colors ? tamsa::GroupKind::Color : tamsa::GroupKind::Size, owner);
    };
    return m;
}

QHash<QString, MasterDeclaration> buildDeclarations()
{
    QHash<QString, MasterDeclaration> d;
    // Each declaration is keyed by its own module code, and all the codes built here differ, so
    // none is overwritten.
    for (const MasterDeclaration &m : {partyDeclaration(true), partyDeclaration(false), goodsDeclaration(),
             groupDeclaration(true), groupDeclaration(false)})
        d.insert(m.moduleCode, m);
    {
        MasterDeclaration m {u"frmStore"_qs, u"仓库资料编辑"_qs,
            {text(u"Code"_qs, u"仓库编码"_qs), text(u"Name"_qs, u"仓库名称"_qs),
                category(u"TypeCode"_qs, u"仓库类别"_qs, u"frmStoreType"_qs), text(u"Location"_qs, u"仓库位置"_qs),
                lookup(u"PriceLevel"_qs, u"店面售价"_qs, u"select LID, Name from B_PriceLevel order by LID"_qs),
                text(u"Memo"_qs, u"备　　注"_qs), check(u"IsUsed"_qs, msg::Suspended, u"1"_qs, true),
                check(u"IsPos"_qs, msg::StoreIsPos, u"0"_qs)},
            2, msg::StoreNameEmpty, msg::SaveFailedSameCode};
        // IsPos stays out of the list; only TfrmStoreDetail shows and writes it.
        m.hiddenColumns = {u"IsPos"_qs};
        m.detail = [](AppContext &context, const MasterDeclaration &decl, QWidget *owner) -> TfrmAddEditBase * {
            return new TfrmStoreDetail(context, decl, owner);
        };
        d.insert(m.moduleCode, m);
    }
    {
        MasterDeclaration m {u"frmEmploy"_qs, u"员工资料编辑"_qs,
            {text(u"Code"_qs, u"员工编码"_qs), text(u"Name"_qs, u"员工名称"_qs),
                check(u"IsExeMan"_qs, u"业务员标志"_qs, u"0"_qs), text(u"Phone"_qs, u"电话"_qs),
                text(u"MobilePhone"_qs, u"手机"_qs), text(u"PostCode"_qs, u"邮编"_qs), text(u"Address"_qs, u"地址"_qs),
                text(u"EMail"_qs, u"EMail"_qs),
                lookup(u"DptId"_qs, u"部门"_qs, u"select DptId, Name from B_Department order by Code"_qs),
                choice(u"Sex"_qs, u"性别"_qs, {u"男"_qs, u"女"_qs}),
                choice(u"Culture"_qs, u"学历"_qs,
                    {u"小学"_qs, u"初中"_qs, u"高中"_qs, u"技校"_qs, u"中专"_qs, u"大专"_qs, u"本科"_qs, u"硕士"_qs,
                        u"博士"_qs}),
                kind(u"Birthday"_qs, u"出生日期"_qs, FieldKind::Date), text(u"IDCard"_qs, u"身份证号"_qs),
                kind(u"EnterDate"_qs, u"入职日期"_qs, FieldKind::Date), text(u"Duty"_qs, u"职务"_qs),
                kind(u"Pay"_qs, u"基本工资"_qs, FieldKind::Number), text(u"Memo"_qs, u"备注"_qs),
                text(u"Forefather"_qs, u"籍贯"_qs)},
            4, msg::EmployNameEmpty, msg::SaveFailedSameCode};
        d.insert(m.moduleCode, m);
    }
    {
        MasterDeclaration m {u"frmDepartment"_qs, u"部门设置"_qs,
            {text(u"Code"_qs, u"部门代码："_qs), text(u"Name"_qs, u"部门名称："_qs)}, 2, msg::NameEmpty,
            msg::SaveFailedCodeExists};
        m.hideSearch = true;
        m.hidePrint = true;
        d.insert(m.moduleCode, m);
    }
    {
        // Name comes before Code in the field list, so the dialog shows the name first.
        MasterDeclaration m {u"frmBank"_qs, u"现金银行"_qs,
            {text(u"Name"_qs, u"帐户名称："_qs), text(u"Code"_qs, u"帐户代码："_qs),
                kind(u"FirstAmount"_qs, u"期初金额："_qs, FieldKind::Number), text(u"BankCode"_qs, u"银行帐号："_qs)},
            2, msg::NameEmpty, msg::SaveFailedCodeExists};
        // The opening amount is paired with the balance it feeds, as for clients and suppliers.
        m.runningBalances = {{u"FirstAmount"_qs, u"Amount"_qs}};
        m.hideSearch = true;
        m.hidePrint = true;
        d.insert(m.moduleCode, m);
    }
    {
        MasterDeclaration m {u"frmPayType"_qs, u"收付款方式"_qs,
            {text(u"Name"_qs, u"名　称："_qs), text(u"Code"_qs, u"代　码："_qs)}, 2, msg::NameEmpty,
            msg::SaveFailedCodeExists};
        m.hideSearch = true;
        m.hidePrint = true;
        d.insert(m.moduleCode, m);
    }
    {
        // The choices and values run in parallel: "入库类" stores 1 and "出库类" stores 0.
        FieldDecl direction = kind(u"IsIn"_qs, u"出入库类型"_qs, FieldKind::Radio);
        direction.choices = {u"入库类"_qs, u"出库类"_qs};
        direction.values = {1, 0};
        MasterDeclaration m {u"frmSIOType"_qs, u"其他出入库类型编辑"_qs,
            {text(u"Name"_qs, u"名称："_qs), text(u"Code"_qs, u"代码："_qs), direction}, 0, msg::NameEmpty,
            msg::SaveFailed};
        m.radioMissingMessage = msg::SIOTypeChooseDirection;
        // With closeAfterEdit, an edited type closes its dialog once it is saved.
        m.closeAfterEdit = true;
        m.hideSearch = true;
        m.hidePrint = true;
        d.insert(m.moduleCode, m);
    }
    // Colours and sizes share one shape: width 3, system rows, and no search or export.
    for (const auto &[module, caption, codeCaption, nameCaption, empty] :
        {std::tuple {u"frmColor"_qs, u"颜色资料"_qs, u"颜色代码"_qs, u"颜色名称"_qs, msg::ColorNameEmpty},
            std::tuple {u"frmSize"_qs, u"尺码资料"_qs, u"尺码代码"_qs, u"尺码名称"_qs, msg::SizeNameEmpty}}) {
        MasterDeclaration m {module, caption, {text(u"Code"_qs, codeCaption), text(u"Name"_qs, nameCaption)}, 3, empty,
            msg::SaveFailedSameCode};
        m.systemRows = true;
        m.hideSearch = true;
        m.hideExport = true;
        d.insert(m.moduleCode, m);
    }
    return d;
}

const QHash<QString, MasterDeclaration> &declarations()
{
    // A function-local static is built once, on the first call, with thread-safe initialisation.
    // It is never changed afterwards, so the pointers masterDeclaration returns stay valid for the
    // rest of the run.
    static const QHash<QString, MasterDeclaration> all = buildDeclarations();
    return all;
}

QHash<QString, TreeDeclaration> buildTrees()
{
    // Each (table, column) reference becomes a UsageCheck with "Code" as its third member.
    const auto usedBy = [](std::initializer_list<std::pair<QString, QString>> refs) {
        QList<UsageCheck> checks;
        for (const auto &[table, column] : refs)
            checks.append({table, column, u"Code"_qs});
        return checks;
    };
    QHash<QString, TreeDeclaration> t;
    t.insert(u"frmGoodsType"_qs,
        {u"frmGoodsType"_qs, {u"B_GoodsType"_qs, {}, usedBy({{u"B_Goods"_qs, u"TypeCode"_qs}})}, u"商品分类"_qs,
            u"货品类别编辑"_qs});
    t.insert(u"frmClientType"_qs,
        {u"frmClientType"_qs, {u"B_ClientType"_qs, {}, usedBy({{u"B_Client"_qs, u"TypeCode"_qs}})}, u"客户分类"_qs,
            u"客户类别编辑"_qs});
    // Only the area tree brings its own code and name labels; the other trees fall back to the
    // defaults in TfrmTypeEdit.
    t.insert(u"frmArea"_qs,
        {u"frmArea"_qs,
            {u"B_Area"_qs, {}, usedBy({{u"B_Client"_qs, u"AreaCode"_qs}, {u"B_Supplier"_qs, u"AreaCode"_qs}})},
            u"地区分类"_qs, u"地区编辑"_qs, u"地区代码："_qs, u"地区名称："_qs});
    t.insert(u"frmStoreType"_qs,
        {u"frmStoreType"_qs, {u"B_StoreType"_qs, {}, usedBy({{u"B_Store"_qs, u"TypeCode"_qs}})}, u"仓库分类"_qs,
            u"仓库类别编辑"_qs});
    // Income and expense documents name their category too.
    t.insert(u"frmIEType"_qs,
        {u"frmIEType"_qs,
            {u"B_IEType"_qs, {},
                usedBy({{u"C_ExpenseDetail"_qs, u"IETypeCode"_qs}, {u"C_IncomeDetail"_qs, u"IETypeCode"_qs}}),
                u"Flag"_qs},
            u"收支类别"_qs, u"收支类别编辑"_qs});
    return t;
}

const QHash<QString, TreeDeclaration> &trees()
{
    static const QHash<QString, TreeDeclaration> all = buildTrees();
    return all;
}

} // namespace

// Returns nullptr for a module without a master declaration.
const MasterDeclaration *masterDeclaration(const QString &moduleCode)
{
    const auto it = declarations().constFind(moduleCode);
    return it == declarations().cend() ? nullptr : &it.value();
}

const TreeDeclaration *treeDeclaration(const QString &moduleCode)
{
    const auto it = trees().constFind(moduleCode);
    return it == trees().cend() ? nullptr : &it.value();
}

QDialog *CreateMasterWindow(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    // Goods are tested first because they also have a declaration and would otherwise get the
    // plain list window. The dereference relies on goodsDeclaration being in the table.
    if (moduleCode == u"frmGoods")
        return new TfrmGoods(context, *masterDeclaration(moduleCode), owner);
    if (const MasterDeclaration *m = masterDeclaration(moduleCode))
        return new TfrmBaseDataBase(context, *m, owner);
    // Trees come after the master lists, and the stock alarm last, since it has no declaration. An
    // unknown code gives nullptr.
    if (const TreeDeclaration *tree = treeDeclaration(moduleCode))
        return new TfrmTreeEditBase(context, *tree, false, owner);
    if (moduleCode == u"frmStoreAlarm")
        return new TfrmStoreAlarm(context, owner);
    return nullptr;
}

void OpenNewRecord(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    const MasterDeclaration *m = masterDeclaration(moduleCode);
    if (!m)
        return;
    // Without view SQL the key is not looked up. Either one being empty opens nothing.
    const QString sql = GetViewSql(context.connection, moduleCode);
    const QString key = sql.isEmpty() ? QString() : GetKeyField(context.connection, moduleCode);
    if (key.isEmpty())
        return;
    // The unique_ptr deletes the dialog when this function returns, whether it came from the
    // declaration's own factory or is the plain field dialog.
    const std::unique_ptr<TfrmAddEditBase> detail(
        m->detail ? m->detail(context, *m, owner) : new TfrmAddEditBase(context, *m, owner));
    ShowNewRecordDialog(detail.get(), sql, key);
}

QPair<QString, QString> ChooseCategory(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    const TreeDeclaration *tree = treeDeclaration(moduleCode);
    if (!tree)
        return {};
    // In chooser mode, closing without choosing leaves ChosenCode and ChosenName empty, so the
    // caller gets an empty pair, as for an unknown module.
    TfrmTreeEditBase chooser(context, *tree, true, owner);
    chooser.exec();
    return {chooser.ChosenCode, chooser.ChosenName};
}
