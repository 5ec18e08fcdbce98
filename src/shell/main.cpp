// tamsa: the start-up, then the main window until the operator quits.
#include "fonts.h"
#include "frmmain.h"
#include "localcluster.h"
#include "serversettings.h"
#include "widgetmessagesink.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tamsa::EmbeddedClusterGuard stopLocalServer;
    installCjkFonts();
    WidgetMessageSink sink;
    tamsa::setMessageSink(&sink);

    tamsa::Connection connMain;
    tamsa::AppContext context {connMain, tamsa::session()};
    TfrmMain main(context, tamsa::connectionIniPath());
    if (!main.StartUp())
        return 0;
    main.showMaximized();
    return QApplication::exec();
}
