// "短信管理": sends one text to a list of numbers (on a thread of its own, with progress and a cancel),
// collects the messages that arrived into M_Message, and keeps the SMS service's settings in
// Connection.ini. The gateway comes from the context; the window connects when shown and on "连接"
// (on a thread of its own, the gateway's buttons off meanwhile), and disconnects when it closes.
#pragma once

#include "frmbase.h"
#include "recipientchoosers.h"
#include "sendlist.h"

#include <memory>

class DataGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tamsa {
class SmsConnectRun;
class SmsGateway;
class SmsSendRun;
struct SmsSettings;
} // namespace tamsa

class TfrmMobileMessage : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmMobileMessage(tamsa::AppContext &context, QWidget *owner = nullptr);
    ~TfrmMobileMessage() override;

    bool InitForm() override;

    // Starts the proxy, login and balance off the UI thread; their result goes to the status panels.
    // False, with nothing shown, when the settings are incomplete.
    bool ConnectServer();
    void btnSaveClick();
    void btnSendClick();
    void btnReceiveClick();
    void btnDelClick();
    void btnClearAllClick();
    void importRecipients();
    void addRecipientFrom(RecipientSource source);
    bool sending() const { return m_run != nullptr; }
    bool connecting() const { return m_connect != nullptr; }

    QTabWidget *PageControl1;
    QLabel *lblBalance, *lblConnection; // the status bar's two panels
    // "发送短信"
    QTableView *DBGridEh1;
    QMenu *PopupMenu1;
    QAction *mnuAddRow, *mnuDelRow, *mnuImport, *mnuDelAll, *mnuShowAll, *mnuShowSucceeded, *mnuShowFailed;
    QPushButton *btnReceiveMan;
    QPlainTextEdit *mmMessage;
    QCheckBox *chkTime;
    QLineEdit *edtTime;
    QPushButton *btnSend;
    QProgressBar *pbSend;
    QPushButton *btnCancelSend;
    // "接收短信"
    DataGrid *DBGridEh2;
    QPushButton *btnClearAll, *btnDel, *btnReceive;
    // "设置"
    QLineEdit *edtServer, *edtAccount, *edtUser, *edtPass;
    QCheckBox *chkGateway, *chkProxy;
    QGroupBox *GroupBox2;
    QComboBox *cmbProxyType;
    QLineEdit *edtProxyName, *edtProxyPort, *edtProxyUser, *edtProxyPass;
    QPushButton *btnSave, *Button1;

    tamsa::SendListModel *sendList() const { return m_list; }
    tamsa::SendListFilter *sendFilter() const { return m_filter; }

    // Cancels a send (waiting for the number being sent) and waits for a connect, then disconnects.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSendPage();
    QWidget *buildReceivePage();
    QWidget *buildSettingsPage();
    void buildPopupMenu();
    tamsa::SmsSettings settingsFromForm() const;
    void showSettings(const tamsa::SmsSettings &settings);
    void showBalance(int balance);
    void refreshMessages();
    void connectFinished(int result, int balance);
    void sendFinished(int balance);
    void setSendingState(bool on);
    void enableGatewayButtons();
    int currentSourceRow() const;
    tamsa::SmsGateway &gateway() const;

    tamsa::SendListModel *m_list;
    tamsa::SendListFilter *m_filter;
    std::unique_ptr<tamsa::SmsSendRun> m_run;
    std::unique_ptr<tamsa::SmsConnectRun> m_connect;
    bool m_saveAfterConnect = false; // "保存设置": the settings are written once the connect succeeds
    qint64 m_operatorId = 0;
};
