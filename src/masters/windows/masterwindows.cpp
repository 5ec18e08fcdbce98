#include "masterwindows.h"

#include "dictionary.h"
#include "frmaddeditbase.h"
#include "frmbasedatabase.h"
#include "frmtreeeditbase.h"
#include "messages.h"
#include "recordeditor.h"

#include <QHash>
#include <memory>

using namespace tamsa;

namespace {

FieldDecl text(const QString &column, const QString &caption)
{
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

QHash<QString, MasterDeclaration> buildDeclarations()
{
    QHash<QString, MasterDeclaration> d;
    {
        MasterDeclaration m {u"frmStore"_qs, u"仓库资料编辑"_qs,
            {text(u"Code"_qs, u"仓库编码"_qs), text(u"Name"_qs, u"仓库名称"_qs),
                lookup(u"TypeCode"_qs, u"仓库类别"_qs, u"select Code, Name from B_StoreType order by Code"_qs),
                text(u"Location"_qs, u"仓库位置"_qs),
                lookup(u"PriceLevel"_qs, u"店面售价"_qs, u"select LID, Name from B_PriceLevel order by LID"_qs),
                text(u"Memo"_qs, u"备　　注"_qs), check(u"IsUsed"_qs, msg::Suspended, u"1"_qs, true)},
            2, msg::StoreNameEmpty, msg::SaveFailedSameCode};
        m.hiddenColumns = {u"IsPos"_qs};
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
        d.insert(m.moduleCode, m);
    }
    {
        MasterDeclaration m {u"frmBank"_qs, u"现金银行"_qs,
            {text(u"Name"_qs, u"帐户名称："_qs), text(u"Code"_qs, u"帐户代码："_qs),
                kind(u"FirstAmount"_qs, u"期初金额："_qs, FieldKind::Number), text(u"BankCode"_qs, u"银行帐号："_qs)},
            2, msg::NameEmpty, msg::SaveFailedCodeExists};
        m.runningBalances = {{u"FirstAmount"_qs, u"Amount"_qs}};
        m.hideSearch = true;
        d.insert(m.moduleCode, m);
    }
    {
        MasterDeclaration m {u"frmPayType"_qs, u"收付款方式"_qs,
            {text(u"Name"_qs, u"名　称："_qs), text(u"Code"_qs, u"代　码："_qs)}, 2, msg::NameEmpty,
            msg::SaveFailedCodeExists};
        m.hideSearch = true;
        d.insert(m.moduleCode, m);
    }
    {
        FieldDecl direction = kind(u"IsIn"_qs, u"出入库类型"_qs, FieldKind::Radio);
        direction.choices = {u"入库类"_qs, u"出库类"_qs};
        direction.values = {1, 0};
        MasterDeclaration m {u"frmSIOType"_qs, u"其他出入库类型编辑"_qs,
            {text(u"Name"_qs, u"名称："_qs), text(u"Code"_qs, u"代码："_qs), direction}, 0, msg::NameEmpty,
            msg::SaveFailed};
        m.radioMissingMessage = msg::SIOTypeChooseDirection;
        m.closeAfterEdit = true;
        m.hideSearch = true;
        d.insert(m.moduleCode, m);
    }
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
    static const QHash<QString, MasterDeclaration> all = buildDeclarations();
    return all;
}

QHash<QString, TreeDeclaration> buildTrees()
{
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

const MasterDeclaration *masterDeclaration(const QString &moduleCode)
{
    const auto it = declarations().constFind(moduleCode);
    return it == declarations().cend() ? nullptr : &it.value();
}

QDialog *CreateMasterWindow(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    if (const MasterDeclaration *m = masterDeclaration(moduleCode))
        return new TfrmBaseDataBase(context, *m, owner);
    if (const auto it = trees().constFind(moduleCode); it != trees().cend())
        return new TfrmTreeEditBase(context, it.value(), false, owner);
    return nullptr;
}

void OpenNewRecord(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    const MasterDeclaration *m = masterDeclaration(moduleCode);
    if (!m)
        return;
    const QString sql = GetViewSql(context.connection, moduleCode);
    const QString key = sql.isEmpty() ? QString() : GetKeyField(context.connection, moduleCode);
    if (key.isEmpty())
        return;
    TfrmAddEditBase detail(context, *m, owner);
    ShowNewRecordDialog(&detail, sql, key);
}

QPair<QString, QString> ChooseCategory(AppContext &context, const QString &moduleCode, QWidget *owner)
{
    const auto it = trees().constFind(moduleCode);
    if (it == trees().cend())
        return {};
    TfrmTreeEditBase chooser(context, it.value(), true, owner);
    chooser.exec();
    return {chooser.ChosenCode, chooser.ChosenName};
}
