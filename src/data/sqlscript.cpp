/*
 * Runs a script file batch by batch. Lines are gathered until one that reads GO, and each gathered
 * batch goes to execScript in a single call.
 */
#include "messages.h"
#include "showmsg.h"
#include "sqlhelpers.h"

#include <QFile>
#include <QFileInfo>

namespace tamsa {

bool RunSqlScript(Connection &connection, const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ShowMsg(msg::FileNotFound.arg(path), MsgNotice);
        return false;
    }
    QByteArray data = file.readAll();
    file.close();
    // The three leading bytes are removed before decoding, so they never reach the first batch.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    QString batch;
    auto runBatch = [&]() {
        // An empty batch (two separators in a row) has nothing to run.
        if (!batch.trimmed().isEmpty())
            connection.execScript(batch);
        batch.clear();
    };
    try {
        const QStringList lines = QString::fromUtf8(data).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(u'\r'))
                line.chop(1); // files written on Windows
            if (line.toUpper() == u"GO") {
                runBatch();
            } else if (i + 1 < lines.size() || !line.isEmpty()) {
                batch += line + u'\n';
            }
        }
        // Text after the last GO, or a whole script with no GO, runs here.
        runBatch();
    } catch (const DbError &e) {
        rethrowIfLost(e);
        ShowMsg(msg::ScriptError + e.message(), MsgNotice);
        return false;
    }
    return true;
}

} // namespace tamsa
