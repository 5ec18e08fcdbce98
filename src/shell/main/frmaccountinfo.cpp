/*
 * Dialog over the current account set's parameters: one page of company text fields, and one of
 * flags, the price rule, the cost-price rate and the POS flag. InitForm prunes S_AccountInfo to
 * this set's row, inserts that row if absent, and loads the widgets from ReadAccountParams and the
 * registry. OK validates the rate, writes the row and the POS flag, reloads the session's
 * parameters, and closes the dialog even when saving failed. The edit widgets are found by column
 * name through edits.
 */
#include "frmaccountinfo.h"

#include "accountparams.h"
#include "accountsets.h"
#include "errorguard.h"
#include "messages.h"
#include "showmsg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace tamsa;

namespace {

struct TextField
{
    QString column, caption;
};
// Every column here needs an entry in textOf, whose result is dereferenced without a check.
const TextField TextFields[] = {{u"CorpName"_qs, u"公司名称："_qs}, {u"Address"_qs, u"公司地址："_qs},
    {u"LawPerson"_qs, u"法人代表："_qs}, {u"Bank"_qs, u"开户银行："_qs}, {u"BankID"_qs, u"银行帐号："_qs},
    {u"Tel"_qs, u"电话："_qs}, {u"TaxNo"_qs, u"税号："_qs}, {u"Fax"_qs, u"传真："_qs}, {u"Email"_qs, u"Email："_qs},
    {u"Url"_qs, u"网址："_qs}};

// Looks the column up in a map built on each call; a column that is not in the map answers
// nullptr.
QString *textOf(AccountParams &p, const QString &column)
{
    const QMap<QString, QString *> fields = {{u"CorpName"_qs, &p.corpName}, {u"Address"_qs, &p.address},
        {u"LawPerson"_qs, &p.lawPerson}, {u"Bank"_qs, &p.bank}, {u"BankID"_qs, &p.bankId}, {u"Tel"_qs, &p.tel},
        {u"TaxNo"_qs, &p.taxNo}, {u"Fax"_qs, &p.fax}, {u"Email"_qs, &p.email}, {u"Url"_qs, &p.url}};
    return fields.value(column);
}

} // namespace

TfrmAccountInfo::TfrmAccountInfo(AppContext &context, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , pages(new QTabWidget(this))
    , dbchkPreView(new QCheckBox(u"打印前预览"_qs, this))
    , dbchkNegStock(new QCheckBox(u"允许负库存"_qs, this))
    , dbchkSeleStore(new QCheckBox(u"POS机可以选择仓库"_qs, this))
    , dbchkBuyDispCPrice(new QCheckBox(u"开进货单时显示成本价"_qs, this))
    , rgGetPrice(new QButtonGroup(this))
    , chkIsPos(new QCheckBox(msg::AccountInfoIsPos, this))
    , btnOK(new QPushButton(msg::ButtonOk, this))
    , btnCancel(new QPushButton(msg::ButtonCancel, this))
{
    ModuleCode = u"frmAccountInfo"_qs;
    setObjectName(u"frmAccountInfo"_qs);
    setWindowTitle(msg::AccountInfoCaption);
    chkIsPos->setObjectName(u"chkIsPos"_qs);
    btnOK->setObjectName(u"btnOK"_qs);
    btnCancel->setObjectName(u"btnCancel"_qs);

    auto *company = new QWidget(pages);
    auto *companyForm = new QFormLayout(company);
    for (const TextField &f : TextFields) {
        auto *edit = new QLineEdit(company);
        edit->setObjectName(u"dbe"_qs + f.column);
        edit->setMinimumWidth(300);
        companyForm->addRow(f.caption, edit);
        edits.insert(f.column, edit);
    }
    pages->addTab(company, msg::AccountInfoCompanyPage);

    auto *params = new QWidget(pages);
    auto *paramsLayout = new QVBoxLayout(params);
    paramsLayout->addWidget(dbchkPreView);
    auto *priceBox = new QGroupBox(u"销售价的取价规则"_qs, params);
    auto *priceLayout = new QVBoxLayout(priceBox);
    const QStringList rules = {u"客户的最近销售价"_qs, u"按客户的售价级别"_qs, u"成本价乘以系数A"_qs};
    auto *rate = new QLineEdit(priceBox);
    rate->setObjectName(u"dbeCPriceRate"_qs);
    rate->setMaximumWidth(80);
    // The rate edit is kept in edits too, under CPriceRate, next to the ten text columns.
    edits.insert(u"CPriceRate"_qs, rate);
    for (int i = 0; i < rules.size(); ++i) {
        auto *radio = new QRadioButton(rules[i], priceBox);
        // Button ids are 1 to 3, the same numbers as AccountParams::getPrice, so the rule is
        // matched by id both when loading and when saving.
        rgGetPrice->addButton(radio, i + 1);
        // The first two rules stand alone; the third shares a row with the rate field it uses.
        if (i < 2) {
            priceLayout->addWidget(radio);
            continue;
        }
        auto *row = new QHBoxLayout;
        row->addWidget(radio);
        row->addWidget(rate);
        row->addStretch();
        priceLayout->addLayout(row);
    }
    paramsLayout->addWidget(priceBox);
    paramsLayout->addWidget(dbchkNegStock);
    paramsLayout->addWidget(dbchkSeleStore);
    paramsLayout->addWidget(dbchkBuyDispCPrice);
    paramsLayout->addWidget(chkIsPos);
    paramsLayout->addStretch();
    pages->addTab(params, msg::AccountInfoParamsPage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    connect(chkIsPos, &QCheckBox::clicked, this, [this](bool on) { guarded([this, on] { chkIsPosClick(on); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmAccountInfo::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    Connection &c = connection();
    const int id = context().session.accountSetId;
    // Rows of other set ids are deleted before the read, so the table holds at most this set's
    // row.
    KeepOnlyAccountInfo(c, id);
    // Ensures a row exists for the update in btnOKClick; an existing row is left as it is.
    c.exec(u"insert into S_AccountInfo (AccountId, Status) values ($1, 1) on conflict do nothing"_qs, {qint64(id)});
    AccountParams p = ReadAccountParams(c, id).value_or(AccountParams {});
    for (const TextField &f : TextFields)
        edits[f.column]->setText(*textOf(p, f.column));
    edits[u"CPriceRate"_qs]->setText(p.cPriceRate.normalized().toString());
    dbchkPreView->setChecked(p.preview);
    // A getPrice outside 1 to 3 finds no button and leaves no rule checked.
    if (QAbstractButton *rule = rgGetPrice->button(p.getPrice))
        rule->setChecked(true);
    dbchkNegStock->setChecked(p.negStock);
    dbchkSeleStore->setChecked(p.seleStore);
    dbchkBuyDispCPrice->setChecked(p.buyDispCPrice);
    // Each RegistryAccess opens its own registry connection, here and in both click handlers.
    chkIsPos->setChecked(RegistryAccess(c).isPos(id));
    return true;
}

void TfrmAccountInfo::chkIsPosClick(bool checked)
{
    // Unchecking is not blocked: the warning is shown and the box stays unchecked, which is
    // written on OK.
    if (!checked) {
        ShowMsg(msg::AccountInfoPosInUse, MsgWarning);
        return;
    }
    // Only one set may be the POS set, so checking is undone when another registered set already
    // has the flag.
    if (RegistryAccess(connection()).otherPosSetExists(context().session.accountSetId)) {
        ShowMsg(msg::AccountInfoOtherPos, MsgError);
        chkIsPos->setChecked(false);
    }
}

void TfrmAccountInfo::btnOKClick()
{
    AccountParams p;
    for (const TextField &f : TextFields)
        *textOf(p, f.column) = edits[f.column]->text();
    const std::optional<Decimal> rate = Decimal::parse(edits[u"CPriceRate"_qs]->text().trimmed());
    // The rate must parse and be above zero. For example, "0", "-1" and "abc" are refused, and the
    // parameters page is brought up with focus on the rate.
    if (!rate || rate->isNegative() || rate->isZero()) {
        ShowMsg(msg::AccountInfoBadRate, MsgNotice);
        pages->setCurrentIndex(1);
        edits[u"CPriceRate"_qs]->setFocus();
        return;
    }
    p.cPriceRate = *rate;
    p.preview = dbchkPreView->isChecked();
    // With no rule checked, checkedId is -1, which is stored as rule 1.
    p.getPrice = rgGetPrice->checkedId() > 0 ? rgGetPrice->checkedId() : 1;
    p.negStock = dbchkNegStock->isChecked();
    p.seleStore = dbchkSeleStore->isChecked();
    p.buyDispCPrice = dbchkBuyDispCPrice->isChecked();

    Session &session = context().session;
    try {
        WriteAccountParams(connection(), session.accountSetId, p);
        RegistryAccess(connection()).setPos(session.accountSetId, chkIsPos->isChecked());
        // Reloads the session's parameters from the database after both writes.
        LoadAccountParams(connection(), session, session.accountSetId);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        ShowMsg(msg::AccountInfoSaveFailed, MsgNotice);
    }
    // Also reached after a handled save failure, so the dialog closes either way.
    accept();
}
