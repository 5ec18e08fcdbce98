// A window test over its own copy of the demo set with a season of bills (the demo set is built once per test
// program), as operator 01 with print preview on. What the windows tell the operator is recorded; reports sent to
// preview or the printer can be caught with CapturedPrompts and read back from PDF.
#pragma once

#include "accountdb.h"
#include "accounttemplate.h"
#include "appcontext.h"
#include "billdemo.h"
#include "painter.h"
#include "pgtest.h"
#include "reporthost.h"

#include <QDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tamsa::test {

class CapturedPrompts : public reports::ReportPrompts
{
public:
    void preview(QWidget *, const reports::PreparedReport &report) override { reports << report; }
    bool printDirect(const reports::PreparedReport &report) override
    {
        reports << report;
        return true;
    }
    QList<reports::PreparedReport> reports;
};

class DemoSeasonWindows : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static TestDatabase demo {accountTemplate()};
        db::fillDemo(demo.connection(), QStringLiteral(TAMSA_DB_SOURCE_DIR), 1);
        bills::EnterDemoSeason(demo.connection(), 1);
        demoName = demo.name();
        demo.connection().close();
    }

    DemoSeasonWindows()
        : ctx {db.connection(), session}
    {
        qputenv("TAMSA_CONNECTION_INI", dir.filePath(u"Connection.ini"_qs).toUtf8());
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        session.loginTime = QDateTime::currentDateTime();
        session.printPreview = true;
    }

    // Shows `w` modally, runs `whileOpen` once it is up, then closes it.
    static void runModal(QDialog &w, const std::function<void()> &whileOpen)
    {
        QTimer::singleShot(0, &w, [&] {
            whileOpen();
            if (w.isVisible())
                w.done(0);
        });
        w.exec();
    }

    static QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(u"pdftotext"_qs, {path, u"-"_qs});
        p.waitForFinished(60000);
        // A CJK font shares some glyphs with compatibility characters (至 with the radical ⾄), and a PDF's text
        // map names one of them: compatibility forms are read as the characters people type.
        return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    }

    // The text of a report written to PDF and read back.
    QString pdfText(const reports::PreparedReport &report)
    {
        const QString path = dir.filePath(u"out%1.pdf"_qs.arg(++pdfs));
        EXPECT_TRUE(reports::writePdf(report, path));
        return pdfText(path);
    }

    inline static QString demoName;
    QTemporaryDir dir;
    TestDatabase db {demoName};
    Connection &c = db.connection();
    Session session;
    AppContext ctx;
    RecordingSink sink;
    int pdfs = 0;
};

} // namespace tamsa::test
