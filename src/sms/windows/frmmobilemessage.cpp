/*
 * The SMS window. Its send page holds a recipient list, a model shown through a filter, and sends
 * one text to it with an SmsSendRun; its receive page pulls the gateway's inbox into the database
 * and lists the operator's messages; its settings page edits the login and proxy. InitForm looks
 * up the operator, fills the settings page from Connection.ini, lists the stored messages and
 * starts a connect from those fields. The connect and the send each run on their own thread, held
 * in m_connect and m_run while they last. Their finished signals come back here, where the run is
 * released and the gateway buttons are enabled again. Settings are saved only after a connect with
 * them succeeds. Closing cancels the send, waits for both threads and then disconnects.
 */
#include "frmmobilemessage.h"

#include "datagrid.h"
#include "errorguard.h"
#include "filedialogs.h"
#include "gridcorner.h"
#include "messages.h"
#include "questions.h"
#include "recipientimport.h"
#include "serversettings.h"
#include "showmsg.h"
#include "smsconnect.h"
#include "smsgateway.h"
#include "smsinbox.h"
#include "smssend.h"
#include "smssettings.h"
#include "sqlvalue.h"
#include "waitcursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace tamsa;

namespace {

const QString TimeFormat = u"yyyy-MM-dd hh:mm:ss"_qs;

// Every call fails as "not logged in": the window works, but nothing reaches a gateway.
class NoGateway final : public SmsGateway
{
public:
    int proxy(int, const QString &, int, const QString &, const QString &) override { return 0; }
    void useGateway(bool) override { }
    // -1 is not one of the answers SmsConnectText names, so the panel shows the failed text.
    int connect(const QString &, int, const QString &, const QString &) override { return -1; }
    void disconnect() override { }
    int balance() override { return -1; }
    int send(const QString &, const QString &, const QString &) override { return -1; }
    // No message ever arrives, so a receive stores nothing and only refreshes the list.
    std::optional<ArrivedMessage> peek() override { return std::nullopt; }
    int consume(int) override { return -1; }
};

QLineEdit *edit(QWidget *parent, const QString &name, bool masked = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

ColumnSpec column(const QString &field, const QString &title, int width)
{
    ColumnSpec c;
    c.field = field;
    c.title = title;
    c.width = width;
    // Every receive-page column is read-only, and the grid itself is also set not editable.
    c.readOnly = true;
    return c;
}

} // namespace

TfrmMobileMessage::TfrmMobileMessage(AppContext &context, QWidget *owner)
    : TfrmDialogBase(context, owner)
    , PageControl1(new QTabWidget(this))
    , lblBalance(new QLabel(this))
    , lblConnection(new QLabel(this))
    , m_list(new SendListModel(this))
    , m_filter(new SendListFilter(this))
{
    ModuleCode = u"frmMobileMessage"_qs;
    setObjectName(u"frmMobileMessage"_qs);
    setWindowTitle(msg::SmsCaption);
    // The send grid shows m_filter, which reads from m_list; rows taken from the grid pass through
    // mapToSource before they reach the list (see currentSourceRow).
    m_filter->setSourceModel(m_list);
    PageControl1->setObjectName(u"PageControl1"_qs);
    PageControl1->addTab(buildSendPage(), u"发送短信"_qs);
    PageControl1->addTab(buildReceivePage(), u"接收短信"_qs);
    PageControl1->addTab(buildSettingsPage(), u"设置"_qs);
    // buildPopupMenu uses btnReceiveMan and DBGridEh1, so it must run after buildSendPage has
    // created them.
    buildPopupMenu();

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_qs);
    statusBar->setSizeGripEnabled(false);
    lblBalance->setFixedWidth(160);
    lblConnection->setMinimumWidth(100);
    statusBar->addWidget(lblBalance);
    // The connection label takes the stretch, while the balance label keeps its fixed 160 pixels.
    statusBar->addWidget(lblConnection, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(statusBar);
    resize(620, 460);
}

TfrmMobileMessage::~TfrmMobileMessage() = default;

QWidget *TfrmMobileMessage::buildSendPage()
{
    auto *page = new QWidget(PageControl1);
    DBGridEh1 = new QTableView(page);
    DBGridEh1->setObjectName(u"DBGridEh1"_qs);
    DBGridEh1->setModel(m_filter);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->verticalHeader()->setFixedWidth(30);
    SetRowNumberTitle(DBGridEh1, msg::RowNumberTitle);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->setColumnWidth(SendListModel::Phone, 180);
    DBGridEh1->setColumnWidth(SendListModel::Name, 120);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    btnReceiveMan = new QPushButton(u"发送人"_qs, page);
    btnReceiveMan->setObjectName(u"btnReceiveMan"_qs);
    mmMessage = new QPlainTextEdit(page);
    mmMessage->setObjectName(u"mmMessage"_qs);
    chkTime = new QCheckBox(u"定时发送"_qs, page);
    chkTime->setObjectName(u"chkTime"_qs);
    edtTime = edit(page, u"edtTime"_qs);
    // The mask admits only digits in the layout of TimeFormat; the text starts as the current
    // time, so a freshly ticked box already holds a valid time.
    edtTime->setInputMask(u"9999-99-99 99:99:99"_qs);
    edtTime->setText(QDateTime::currentDateTime().toString(TimeFormat));
    // The field stays disabled until chkTime is ticked, through the toggled connection below.
    edtTime->setEnabled(false);
    edtTime->installEventFilter(this); // its focus-out check
    btnSend = new QPushButton(u"发送(&S)"_qs, page);
    btnSend->setObjectName(u"btnSend"_qs);
    pbSend = new QProgressBar(page);
    pbSend->setObjectName(u"pbSend"_qs);
    // The progress bar and the cancel button show only while a send runs; setSendingState switches
    // them.
    pbSend->hide();
    btnCancelSend = new QPushButton(msg::ButtonCancel, page);
    btnCancelSend->setObjectName(u"btnCancelSend"_qs);
    btnCancelSend->hide();

    auto *listHead = new QHBoxLayout;
    listHead->addWidget(new QLabel(u"接收人列表："_qs, page));
    listHead->addStretch();
    listHead->addWidget(btnReceiveMan);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkTime);
    bottom->addWidget(edtTime);
    bottom->addWidget(pbSend, 1);
    bottom->addWidget(btnCancelSend);
    bottom->addStretch();
    bottom->addWidget(btnSend);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(listHead);
    layout->addWidget(DBGridEh1, 3);
    layout->addWidget(new QLabel(u"短信内容："_qs, page));
    layout->addWidget(mmMessage, 1);
    layout->addLayout(bottom);

    connect(chkTime, &QCheckBox::toggled, edtTime, &QWidget::setEnabled);
    connect(btnSend, &QPushButton::clicked, this, [this] { guarded([this] { btnSendClick(); }); });
    connect(btnCancelSend, &QPushButton::clicked, this, [this] {
        // cancel only sets the run's flag; the run ends after the number being sent and then
        // reports finished, which restores the window.
        if (m_run)
            m_run->cancel();
    });
    return page;
}

QWidget *TfrmMobileMessage::buildReceivePage()
{
    auto *page = new QWidget(PageControl1);
    DBGridEh2 = new DataGrid(page);
    DBGridEh2->setObjectName(u"DBGridEh2"_qs);
    // The field names match the columns SmsMessagesOf selects; RowId is selected but not shown,
    // and btnDelClick reads it from the rows.
    DBGridEh2->setColumns({column(u"STime"_qs, u"时间"_qs, 140), column(u"Phone"_qs, u"电话"_qs, 110),
        column(u"Message"_qs, u"信息"_qs, 300)});
    DBGridEh2->setEditable(false);
    DBGridEh2->view()->verticalHeader()->setFixedWidth(30);
    SetRowNumberTitle(DBGridEh2->view(), msg::RowNumberTitle);
    btnClearAll = new QPushButton(u"清空(&C)"_qs, page);
    btnClearAll->setObjectName(u"btnClearAll"_qs);
    btnDel = new QPushButton(u"删除(&D)"_qs, page);
    btnDel->setObjectName(u"btnDel"_qs);
    btnReceive = new QPushButton(u"接收(&V)"_qs, page);
    btnReceive->setObjectName(u"btnReceive"_qs);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnClearAll, btnDel, btnReceive})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(u"信息列表："_qs, page));
    layout->addWidget(DBGridEh2, 1);
    layout->addLayout(buttons);
    connect(btnReceive, &QPushButton::clicked, this, [this] { guarded([this] { btnReceiveClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { guarded([this] { btnDelClick(); }); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { guarded([this] { btnClearAllClick(); }); });
    return page;
}

QWidget *TfrmMobileMessage::buildSettingsPage()
{
    auto *page = new QWidget(PageControl1);
    auto *login = new QGroupBox(u"登录设置"_qs, page);
    edtServer = edit(login, u"edtServer"_qs);
    edtServer->hide(); // the host comes only from Connection.ini
    edtAccount = edit(login, u"edtAccount"_qs);
    edtUser = edit(login, u"edtUser"_qs);
    edtPass = edit(login, u"edtPass"_qs, true);
    chkGateway = new QCheckBox(u"使用穿透网关"_qs, login);
    chkGateway->setObjectName(u"chkGateway"_qs);
    chkProxy = new QCheckBox(u"使用代理"_qs, login);
    chkProxy->setObjectName(u"chkProxy"_qs);
    auto *loginForm = new QFormLayout(login);
    loginForm->addRow(u"企业帐号："_qs, edtAccount);
    loginForm->addRow(u"用户名称："_qs, edtUser);
    loginForm->addRow(u"密　　码："_qs, edtPass);
    loginForm->addRow(chkGateway);
    loginForm->addRow(chkProxy);

    GroupBox2 = new QGroupBox(u"代理服务器"_qs, page);
    GroupBox2->setObjectName(u"GroupBox2"_qs);
    cmbProxyType = new QComboBox(GroupBox2);
    cmbProxyType->setObjectName(u"cmbProxyType"_qs);
    cmbProxyType->addItems(SmsProxyTypes());
    edtProxyName = edit(GroupBox2, u"edtProxyName"_qs);
    edtProxyPort = edit(GroupBox2, u"edtProxyPort"_qs);
    edtProxyUser = edit(GroupBox2, u"edtProxyUser"_qs);
    edtProxyPass = edit(GroupBox2, u"edtProxyPass"_qs, true);
    auto *proxyForm = new QFormLayout(GroupBox2);
    proxyForm->addRow(u"类型："_qs, cmbProxyType);
    proxyForm->addRow(u"地址："_qs, edtProxyName);
    proxyForm->addRow(u"端口："_qs, edtProxyPort);
    proxyForm->addRow(u"用户："_qs, edtProxyUser);
    proxyForm->addRow(u"密码："_qs, edtProxyPass);

    // Digits only, which matches the number check in SmsSettingsComplete; an empty field still
    // passes here and is caught there.
    const QRegularExpression digits(u"[0-9]*"_qs);
    edtAccount->setValidator(new QRegularExpressionValidator(digits, edtAccount));
    edtProxyPort->setValidator(new QRegularExpressionValidator(digits, edtProxyPort));

    btnSave = new QPushButton(u"保存设置(&S)"_qs, page);
    btnSave->setObjectName(u"btnSave"_qs);
    Button1 = new QPushButton(u"连接(&S)"_qs, page);
    Button1->setObjectName(u"Button1"_qs);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(page);
    auto *groups = new QHBoxLayout;
    groups->addWidget(login);
    groups->addWidget(GroupBox2);
    layout->addLayout(groups);
    layout->addStretch();
    layout->addLayout(buttons);

    // The proxy group can be used only while the proxy box is ticked; showSettings sets its
    // starting state.
    connect(chkProxy, &QCheckBox::toggled, GroupBox2, &QWidget::setEnabled);
    // Both buttons run btnSaveClick, which connects with the form's settings and saves them once
    // that connect succeeds.
    for (QPushButton *b : {btnSave, Button1})
        connect(b, &QPushButton::clicked, this, [this] { guarded([this] { btnSaveClick(); }); });
    return page;
}

void TfrmMobileMessage::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_qs);
    auto add = [this](const QString &caption, std::function<void()> handler) {
        QAction *a = PopupMenu1->addAction(caption);
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { guarded(handler); });
        return a;
    };
    mnuAddRow = add(u"增加行"_qs, [this] { m_list->append({}); });
    // currentSourceRow gives the list row behind the grid's current row, or -1 when there is none.
    mnuDelRow = add(u"删除行"_qs, [this] { m_list->removeAt(currentSourceRow()); });
    PopupMenu1->addSeparator();
    mnuImport = add(u"导入发送人"_qs, [this] { importRecipients(); });
    // One action per recipient source, each of which opens ChooseRecipient for that source.
    for (RecipientSource s :
        {RecipientSource::Client, RecipientSource::Supplier, RecipientSource::Employ, RecipientSource::Member})
        add(RecipientSourceCaption(s), [this, s] { addRecipientFrom(s); });
    PopupMenu1->addSeparator();
    mnuDelAll = add(u"删除全部"_qs, [this] { m_list->clear(); });
    PopupMenu1->addSeparator();
    // The three show actions only change the filter, so setSendingState leaves them enabled during
    // a send.
    mnuShowAll = add(u"显示全部"_qs, [this] { m_filter->setShow(SendListFilter::All); });
    mnuShowSucceeded = add(u"显示成功部分"_qs, [this] { m_filter->setShow(SendListFilter::Succeeded); });
    mnuShowFailed = add(u"显示失败部分"_qs, [this] { m_filter->setShow(SendListFilter::Failed); });
    btnReceiveMan->setMenu(PopupMenu1);
    // The position arrives in viewport coordinates, so it is mapped from the viewport to the
    // screen before popping up.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(at)); });
}

SmsGateway &TfrmMobileMessage::gateway() const
{
    // Without a gateway in the context, calls go to one static NoGateway, so no caller has to test
    // for null.
    static NoGateway none;
    return context().sms ? *context().sms : none;
}

bool TfrmMobileMessage::InitForm()
{
    if (!TfrmDialogBase::InitForm())
        return false;
    // The operator id has to come first, because refreshMessages and the receive and clear calls
    // filter by it; it is 0 when no operator has the code.
    m_operatorId = SmsOperatorId(connection(), context().session.operatorCode);
    showSettings(ReadSmsSettings(connectionIniPath()));
    refreshMessages();
    // Runs after showSettings because ConnectServer reads the form, not the file; incomplete
    // settings simply start nothing.
    ConnectServer();
    return true;
}

void TfrmMobileMessage::showSettings(const SmsSettings &s)
{
    edtServer->setText(s.server);
    edtAccount->setText(s.account);
    edtUser->setText(s.user);
    edtPass->setText(s.password);
    chkGateway->setChecked(s.gateway);
    chkProxy->setChecked(s.proxy);
    const int type = static_cast<int>(SmsProxyTypes().indexOf(s.proxyType));
    // indexOf gives -1 for a type not in the list, an empty one included, and index 2 is used
    // then.
    cmbProxyType->setCurrentIndex(type >= 0 ? type : 2); // "SOCK 5" until one is chosen
    edtProxyName->setText(s.proxyName.isEmpty() ? SmsDefaultProxyHost : s.proxyName);
    // These defaults appear only in the form; they reach the file only when saved after a
    // successful connect.
    edtProxyPort->setText(s.proxyPort.isEmpty() ? u"8000"_qs : s.proxyPort);
    edtProxyUser->setText(s.proxyUser);
    edtProxyPass->setText(s.proxyPassword);
    GroupBox2->setEnabled(s.proxy);
}

SmsSettings TfrmMobileMessage::settingsFromForm() const
{
    SmsSettings s;
    s.server = edtServer->text();
    s.account = edtAccount->text();
    s.user = edtUser->text();
    s.password = edtPass->text();
    s.gateway = chkGateway->isChecked();
    s.proxy = chkProxy->isChecked();
    s.proxyType = cmbProxyType->currentText();
    s.proxyName = edtProxyName->text();
    s.proxyPort = edtProxyPort->text();
    s.proxyUser = edtProxyUser->text();
    s.proxyPassword = edtProxyPass->text();
    return s;
}

bool TfrmMobileMessage::ConnectServer()
{
    SmsSettings s = settingsFromForm();
    // Returns false without starting anything when a connect or send is running or the settings
    // are incomplete; true means the answer will arrive through connectFinished.
    if (connecting() || sending() || !SmsSettingsComplete(s))
        return false;
    lblConnection->clear();
    m_connect = std::make_unique<SmsConnectRun>(gateway(), std::move(s));
    // finished is emitted on the run's thread, and since this window lives on another thread, it
    // arrives queued here.
    connect(m_connect.get(), &SmsConnectRun::finished, this,
        [this](int result, int balance) { guarded([&] { connectFinished(result, balance); }); });
    // The buttons are updated once the run exists, so they show the busy state while it connects.
    enableGatewayButtons();
    m_connect->start();
    return true;
}

void TfrmMobileMessage::connectFinished(int result, int balance)
{
    if (!m_connect)
        return; // the window closed while the answer was on its way
    // The settings are copied before the run goes. These are the settings that were tried, and
    // they are saved, not whatever the form holds now.
    const SmsSettings settings = m_connect->settings();
    m_connect.release()->deleteLater(); // its thread has ended; the object goes once this signal is handled
    // The flag is cleared whatever the result, so a later connect saves only if btnSaveClick sets
    // the flag again.
    const bool save = std::exchange(m_saveAfterConnect, false);
    enableGatewayButtons();
    lblConnection->setText(SmsConnectText(result));
    if (result == 0)
        showBalance(balance);
    if (!save)
        return;
    if (result != 0) {
        // Only a save request turns a failed connect into a message; a plain connect shows it in
        // the status bar alone.
        ShowMsg(msg::SmsCannotConnect, QString(), MsgNotice);
        return;
    }
    const QString path = connectionIniPath();
    if (!WriteSmsSettings(path, settings))
        ShowMsg(msg::SmsSettingsNotSaved.arg(path), MsgError);
}

void TfrmMobileMessage::showBalance(int balance)
{
    lblBalance->setText(SmsBalanceText(balance));
}

void TfrmMobileMessage::btnSaveClick()
{
    if (sending() || connecting())
        return;
    // With no run going, ConnectServer fails here only for incomplete settings, which the notice
    // reports.
    if (!ConnectServer()) {
        ShowMsg(msg::SmsCannotConnect, QString(), MsgNotice);
        return;
    }
    // Set after start: the finished signal is queued to this thread, so connectFinished runs only
    // after this handler returns and sees the flag.
    m_saveAfterConnect = true;
}

void TfrmMobileMessage::btnSendClick()
{
    if (sending() || connecting() || !AskYesNo(this, msg::SmsAskSend, msg::SmsSendTitle, MsgNotice))
        return;
    QList<SmsSendRow> rows;
    // Rows whose status is empty or holds a failed number are sent, and fully successful rows are
    // left alone; r is the source row, which rowSent hands back to setStatus.
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (SmsNeedsSending(m_list->status(r)))
            rows.append({r, m_list->phone(r)});
    // A ticked box whose text does not read as a time gives an empty send time, which sends at
    // once.
    const QString at
        = chkTime->isChecked() ? SmsSendTime(QDateTime::fromString(edtTime->text(), TimeFormat)) : QString();
    m_run = std::make_unique<SmsSendRun>(gateway(), rows, SmsMessageText(mmMessage->toPlainText()), at);
    connect(m_run.get(), &SmsSendRun::rowSent, m_list, &SendListModel::setStatus);
    connect(m_run.get(), &SmsSendRun::progressed, this, [this](int done, int total) {
        // With no numbers the total is 0; the range becomes 0..1 so the bar still has a span and
        // shows 0.
        pbSend->setRange(0, std::max(total, 1));
        pbSend->setValue(done);
        pbSend->setFormat(msg::SmsSending.arg(done).arg(total));
    });
    // The cancelled flag is not used here, since rows the cancel cut short already carry a failed
    // status.
    connect(m_run.get(), &SmsSendRun::finished, this, [this](int balance) { sendFinished(balance); });
    setSendingState(true);
    m_run->start();
}

void TfrmMobileMessage::sendFinished(int balance)
{
    m_run.release()->deleteLater(); // its thread has ended; the object goes once this signal is handled
    setSendingState(false);
    // Moves the grid to the first row the current filter shows, if there is one.
    if (m_filter->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_filter->index(0, 0));
    showBalance(balance);
}

void TfrmMobileMessage::enableGatewayButtons()
{
    const bool busy = sending() || connecting();
    // Each of these four buttons starts a gateway call, so all of them are off while a connect or
    // send runs.
    for (QWidget *w : std::initializer_list<QWidget *> {btnSend, btnSave, Button1, btnReceive})
        w->setEnabled(!busy);
}

void TfrmMobileMessage::setSendingState(bool on)
{
    // The list is locked because the run reports statuses by row number, so rows must not move or
    // vanish under it.
    m_list->setLocked(on);
    btnReceiveMan->setEnabled(!on);
    enableGatewayButtons();
    // Every menu action except the three show filters edits the list, so those are disabled
    // together with it.
    for (QAction *a : PopupMenu1->actions())
        if (a != mnuShowAll && a != mnuShowSucceeded && a != mnuShowFailed)
            a->setEnabled(!on);
    pbSend->setVisible(on);
    btnCancelSend->setVisible(on);
    if (on)
        pbSend->setValue(0);
}

int TfrmMobileMessage::currentSourceRow() const
{
    const QModelIndex current = DBGridEh1->currentIndex();
    // Gives -1 when no row is current; otherwise it maps the filtered row back to its row in
    // m_list.
    return current.isValid() ? m_filter->mapToSource(current).row() : -1;
}

void TfrmMobileMessage::btnReceiveClick()
{
    // A receive runs on this thread and needs the gateway free.
    if (sending() || connecting())
        return;
    // The list shows what was stored also when storing stopped at a failing message.
    struct Refresh
    {
        TfrmMobileMessage *form;
        ~Refresh() { form->refreshMessages(); }
    } refresh {this};
    // The returned list is not used because the refresh reads the table again.
    ReceiveSmsMessages(connection(), gateway(), m_operatorId);
}

void TfrmMobileMessage::refreshMessages()
{
    DBGridEh2->setRows(RowSet::fromResult(SmsMessagesOf(connection(), m_operatorId)));
}

void TfrmMobileMessage::btnDelClick()
{
    const int row = DBGridEh2->view()->currentIndex().row();
    // The grid row is checked against the rows held before its RowId is read.
    if (row < 0 || row >= DBGridEh2->rows().rowCount())
        return;
    DeleteSmsMessage(connection(), toInt(DBGridEh2->rows().value(row, u"RowId"_qs)));
    refreshMessages();
}

void TfrmMobileMessage::btnClearAllClick()
{
    // Removes only this operator's messages, then reloads the list.
    ClearSmsMessages(connection(), m_operatorId);
    refreshMessages();
}

void TfrmMobileMessage::importRecipients()
{
    // Import and adding are refused during a send, when the list is locked.
    if (sending())
        return;
    const QString path = chooseOpenFile(this, u"导入发送人"_qs, u"电子表格 (*.xlsx *.xls *.csv);;所有文件 (*)"_qs);
    if (path.isEmpty())
        return;
    QString error;
    const auto recipients = ReadRecipients(path, &error);
    if (!recipients) {
        // A file that could not be opened is shown as an error; other read problems are shown as a
        // notice.
        if (error.startsWith(msg::SmsOpenFileFailed))
            ShowMsg(error, QString(), MsgError);
        else
            ShowMsg(error, MsgNotice);
        return;
    }
    // Replaces the whole list with the file's recipients instead of appending them.
    m_list->replaceAll(*recipients);
}

void TfrmMobileMessage::addRecipientFrom(RecipientSource source)
{
    if (sending())
        return;
    if (const auto recipient = ChooseRecipient(context(), source, this))
        m_list->append(*recipient);
}

void TfrmMobileMessage::done(int result)
{
    // The send is cancelled first, so destroying it waits for one number at most.
    if (m_run) {
        m_run->cancel();
        m_run.reset(); // waits for the number being sent
    }
    m_connect.reset(); // the library ends a login that does not come within its time limit
    TfrmDialogBase::done(result);
    // Disconnect comes last, once neither worker thread can still be calling the gateway.
    gateway().disconnect();
}

bool TfrmMobileMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtTime && event->type() == QEvent::FocusOut && chkTime->isChecked()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another window or a popup is let pass; only a move inside the window that
        // leaves a time that does not read is stopped.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && !QDateTime::fromString(edtTime->text(), TimeFormat).isValid()) {
            ShowMsg(msg::SmsBadTime, QString(), MsgNotice);
            // The refocus is posted so it runs after the focus change now in progress has
            // finished.
            QTimer::singleShot(0, edtTime, [this] { edtTime->setFocus(); });
        }
    }
    // The event still goes on to the base filter, so the edit loses focus first and the posted
    // refocus brings it back.
    return TfrmDialogBase::eventFilter(watched, event);
}
