// tamsa: connects to the server of Connection.ini and shows where it is.
#include "fonts.h"
#include "localcluster.h"
#include "serversettings.h"
#include "sqlhelpers.h"
#include "widgetmessagesink.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tamsa::EmbeddedClusterGuard stopLocalServer;
    installCjkFonts();
    WidgetMessageSink sink;
    tamsa::setMessageSink(&sink);

    const tamsa::ServerAddress server = tamsa::readServerSettings(tamsa::connectionIniPath());
    tamsa::Connection connMain;
    QString reason;
    if (!tamsa::ConnectServer(connMain, server.server, server.login, u"msdb"_qs, server.password, &reason)) {
        tamsa::ShowMsg(u"无法连接到服务器 %1：%2"_qs.arg(server.server, reason), tamsa::MsgError);
        return 1;
    }

    QMainWindow main;
    main.setWindowTitle(u"Tamsa管理软件"_qs);
    auto *label = new QLabel(u"已连接到服务器 %1（PostgreSQL %2），数据库 %3"_qs.arg(
                                 server.server, connMain.serverVersion(), connMain.physicalDatabase()),
        &main);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(u"lblServer"_qs);
    main.setCentralWidget(label);
    main.resize(800, 500);
    main.show();
    return QApplication::exec();
}
