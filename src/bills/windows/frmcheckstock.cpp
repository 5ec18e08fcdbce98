#include "frmcheckstock.h"

#include "errorguard.h"
#include "messages.h"
#include "questions.h"
#include "showmsg.h"
#include "stockcheck.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tamsa;
using namespace tamsa::bills;

TfrmCheckStock::TfrmCheckStock(AppContext &context, const BillWindowKind &declaration, QWidget *owner)
    : TfrmBill(context, declaration, owner)
    , lblStatus(new QLabel(msg::CheckNotAudited, pnlHead))
{
    lblStatus->setObjectName(u"lblStatus"_qs);
    lblStatus->setStyleSheet(u"color: #c00000; font-weight: bold;"_qs);
    lblStatus->hide();
    if (auto *grid = qobject_cast<QGridLayout *>(pnlHead->layout()))
        grid->addWidget(lblStatus, 0, 0, Qt::AlignLeft);
    // The new button starts a count; a started count is left by saving, auditing or cancelling it.
    QAction *start = action(CommonAction::acNew);
    start->disconnect(this);
    start->setText(u"开始盘点"_qs);
    start->setToolTip(u"开始盘点"_qs);
    handle(CommonAction::acNew, [this] {
        TfrmSelectCheck dialog(connection(), this);
        dialog.exec();
        if (dialog.Confirmed)
            startCount(dialog.StoreId, dialog.TypeCode);
    });
    action(CommonAction::acCancel)->setVisible(false);
    connect(tbAA, &QToolButton::clicked, this, [this] { guarded([this] { cancelCount(); }); });
    connect(tbBB, &QToolButton::clicked, this, [this] {
        guarded([this] {
            TfrmOptionsB_Chk options(this);
            options.exec();
            if (options.Choice >= 0)
                auditCount(options.Choice == 1);
        });
    });
}

bool TfrmCheckStock::InitForm()
{
    if (!TfrmBill::InitForm())
        return false;
    refreshOpenCheck();
    if (!NoOpenCheck) {
        CurrentBillNo = OpenCheck(connection());
        openBill(CurrentBillNo);
    }
    SetBillState(Browsing);
    return true;
}

void TfrmCheckStock::refreshOpenCheck()
{
    NoOpenCheck = OpenCheck(connection()).isEmpty();
}

void TfrmCheckStock::SetBillState(int state)
{
    TfrmBill::SetBillState(state);
    const bool open = m_doc->hasBill() && m_doc->head().integer(u"IsFinish"_qs) == -1;
    lblStatus->setVisible(open);
    tbAA->setEnabled(!NoOpenCheck);
    tbBB->setEnabled(open);
    if (state != Browsing)
        return;
    setActionOn(CommonAction::acNew, NoOpenCheck);
    setActionOn(CommonAction::acDel, NoOpenCheck);
    setActionOn(CommonAction::acEdit, open);
}

void TfrmCheckStock::startCount(qint64 storeId, const QString &typeCode)
{
    if (storeId <= 0) {
        ShowMsg(msg::CheckChooseStore, u"提示"_qs, MsgNotice);
        return;
    }
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    const QDateTime login = context().session.loginTime;
    const BillOutcome o = StartCheck(
        connection(), storeId, typeCode.trimmed(), login.isValid() ? login.date() : QDate::currentDate(), billContext);
    refreshOpenCheck();
    if (!o.ok) {
        ShowMsg(o.message, MsgNotice);
        SetBillState(Browsing);
        return;
    }
    CurrentBillNo = o.billNo;
    openBill(CurrentBillNo);
    editBill();
}

void TfrmCheckStock::auditCount(bool fullCount)
{
    if (action(CommonAction::acSave)->isEnabled()) {
        saveBill();
        if (m_state != Browsing)
            return;
    }
    if (!m_doc->hasBill())
        return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    billContext.negStock = ReadNegStock(connection());
    const BillOutcome o = AuditCheck(connection(), m_doc->billNo(), fullCount, billContext);
    if (!o.ok)
        ShowMsg(o.message, MsgError);
    refreshOpenCheck();
    openBill(CurrentBillNo);
    SetBillState(Browsing);
}

void TfrmCheckStock::cancelCount()
{
    const QString open = OpenCheck(connection());
    if (open.isEmpty() || !AskYesNo(this, msg::CheckAskCancel, u"提示"_qs, MsgNotice))
        return;
    BillContext billContext;
    billContext.operatorName = context().session.operatorName;
    const BillOutcome o = CancelCheck(connection(), open, billContext);
    if (!o.ok)
        ShowMsg(o.message, MsgNotice);
    refreshOpenCheck();
    SetBillState(Browsing);
    nextBill();
}

TfrmSelectCheck::TfrmSelectCheck(Connection &connection, QWidget *owner)
    : QDialog(owner)
    , lkcmbStore(new QComboBox(this))
    , edtGoodsTypeName(new QLineEdit(this))
    , btnOK(new QPushButton(u"确定(&O)"_qs, this))
    , btnCancel(new QPushButton(u"取消(&C)"_qs, this))
{
    setObjectName(u"TfrmSelectCheck"_qs);
    setWindowTitle(msg::CheckSelectCaption);
    lkcmbStore->setObjectName(u"lkcmbStore"_qs);
    edtGoodsTypeName->setObjectName(u"edtGoodsTypeName"_qs);
    const Result stores = connection.exec(u"select StoreId, Name from B_Store order by StoreId"_qs);
    for (int i = 0; i < stores.rowCount(); ++i)
        lkcmbStore->addItem(stores.text(i, 1), toInt(stores.value(i, 0)));
    lkcmbStore->setCurrentIndex(-1);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(u"盘点仓库："_qs, lkcmbStore);
    form->addRow(u"货品类别："_qs, edtGoodsTypeName);
    layout->addLayout(form);
    layout->addWidget(new QLabel(msg::CheckSelectNote, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (lkcmbStore->currentIndex() < 0) {
            ShowMsg(msg::CheckChooseStore, u"提示"_qs, MsgNotice);
            return;
        }
        StoreId = lkcmbStore->currentData().toLongLong();
        TypeCode = edtGoodsTypeName->text().trimmed();
        Confirmed = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOptionsB_Chk::TfrmOptionsB_Chk(QWidget *owner)
    : QDialog(owner)
    , rbPartial(new QRadioButton(msg::CheckPartial, this))
    , rbFull(new QRadioButton(msg::CheckFull, this))
    , btnOK(new QPushButton(u"确定"_qs, this))
    , btnCancel(new QPushButton(u"取消"_qs, this))
{
    setObjectName(u"TfrmOptionsB_Chk"_qs);
    setWindowTitle(msg::CheckOptionsCaption);
    rbPartial->setChecked(true);
    auto *group = new QGroupBox(u"盘点方式选择"_qs, this);
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(rbPartial);
    choices->addWidget(rbFull);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Choice = rbFull->isChecked() ? 1 : 0;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
