// Every document kind's standard template over a bill of that kind: its title, each head field's caption, its lines
// and foot, every name it prints found in the bill's data sets.
#include "accounttemplate.h"
#include "billreport.h"
#include "messages.h"
#include "pgtest.h"
#include "sqltext.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

TEST(BillPrint, EveryKindPrintsItsHeadLinesAndFoot)
{
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    BillPrinting printing;
    printing.accountSetName = u"演示帐套"_qs;
    printing.operatorName = u"张三"_qs;
    for (const BillWindowKind &declaration : billWindowKinds()) {
        const QString kind = declaration.numberingKey;
        const auto tpl = BillStandardTemplate(c, declaration);
        ASSERT_TRUE(tpl.has_value()) << qPrintable(kind);
        // A head with the columns of the kind's table and a line that takes part, all else empty.
        BillDocument doc(c, declaration);
        const Result master = c.exec(u"select * from %1 limit 0"_qs.arg(sqlIdentifier(declaration.kind().masterTable)));
        for (int i = 0; i < master.columnCount(); ++i)
            doc.head().set(master.columnName(i), SqlValue());
        doc.head().set(u"BillNo"_qs, u"NO1"_qs);
        if (!declaration.detailKey.isEmpty()) {
            const int row = doc.appendLine();
            doc.lines().setValue(row, declaration.kind().lineKey, u"00001"_qs);
            doc.lines().setValue(row, u"Code"_qs, u"00001"_qs);
        }
        reports::ReportVariables variables;
        SetBillReportVariables(c, variables, printing);
        const reports::PreparedReport r = reports::layoutReport(*tpl, *BillReportData(doc, printing), variables);
        EXPECT_EQ(r.warnings, QStringList()) << qPrintable(kind);
        const QString page = r.pageTexts(0).join(u'\n');
        QStringList printed {u"演示帐套"_qs, declaration.title, msg::BillNoLabel + u"NO1"_qs,
            msg::RptOperatorLabel + u"张三"_qs, msg::RptMadeByLabel, msg::RptCheckedByLabel, msg::RptReceivedByLabel};
        for (const HeadField &f : declaration.head)
            printed << (f.label.isEmpty() ? f.caption : f.label);
        for (const QString &text : printed)
            EXPECT_TRUE(page.contains(text)) << qPrintable(kind) << ' ' << qPrintable(text);
        EXPECT_EQ(page.contains(u"00001"_qs), !declaration.detailKey.isEmpty()) << qPrintable(kind);
    }
}
