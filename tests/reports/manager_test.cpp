// The print menu, the template manager and the designer against a real account database,
// with the prompts answered by the test instead of a person.
#include "accounttemplate.h"
#include "filewatch.h"
#include "frmreportdesigner.h"
#include "frmreportedit.h"
#include "frmreportpreview.h"
#include "messages.h"
#include "printmenu.h"
#include "reportstore.h"
#include "reporttesthelpers.h"
#include "reportvalue.h"
#include "standardtemplate.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::reports;
using namespace tamsa::reports::test;

namespace {

class Host : public ReportHost
{
public:
    // The context is built from the session member, which is declared before m_context and so
    // already exists when this runs; declaring m_context first would hand it a Session not yet
    // constructed.
    explicit Host(Connection &c)
        : m_context {c, session}
    {
        // The sales rows come from the shared test helper, so every test here prints the same bill
        // lines.
        addSales(data, 30, 2);
    }
    QString moduleCode() const override { return u"frmRptGoodsSale_D"_qs; }
    AppContext &appContext() override { return m_context; }
    const ReportData &reportData() override { return data; }
    // The print test looks for this variable on the page as "操作员：张三".
    void SetReportVariables(ReportVariables &v) override { v.setText(u"操作员"_qs, u"张三"_qs); }
    // Public so a test can switch between PrintTemplate's preview path and its direct-print path
    // between calls.
    bool previewBeforePrint() override { return preview; }
    QWidget *hostWidget() override { return nullptr; }

    // Tests change data's rights and preview directly, and set session's operator before opening
    // forms.
    MemoryReportData data;
    bool preview = true;
    Session session;

private:
    AppContext m_context;
};

// Answers every prompt from fields the test fills in beforehand and records what was asked, so the
// forms run without a person.
class Prompts : public ReportPrompts
{
public:
    // Names are handed out in queue order; an empty queue gives an empty string, which the add
    // test uses as a cancelled name.
    QString askName(QWidget *) override { return names.isEmpty() ? QString() : names.takeFirst(); }
    bool askYesNo(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    // Every proposed name is kept so a test can check what export suggested; the answer is always
    // file.
    QString saveFileName(QWidget *, const QString &proposed) override
    {
        proposedNames << proposed;
        return file;
    }
    QString openFileName(QWidget *) override { return file; }
    // Stands in for the designer: it records the file name and starting template, and, when
    // saveOnDesign is set, saves the template unchanged through the save callback. Leaving
    // saveOnDesign false acts like closing the designer without saving.
    void design(ReportHost &, const ReportTemplate &tpl, const QString &fileName, const DesignerSave &save) override
    {
        designed << fileName;
        startedFrom = tpl;
        if (saveOnDesign)
            save(serializeTemplate(tpl), fileName);
    }
    void preview(QWidget *, const PreparedReport &report) override { previewed << report; }
    // Always reports success, so a failed print is never what a test sees.
    bool printDirect(const PreparedReport &report) override
    {
        printed << report;
        return true;
    }

    QStringList names, questions, proposedNames, designed;
    bool answer = true, saveOnDesign = true;
    QString file;
    ReportTemplate startedFrom;
    QList<PreparedReport> previewed, printed;
};

// A three-column standard template whose CPrice column lets the print test check masking; its
// serialized bytes are the default content add() stores and the designer test's input.
QByteArray standardBytes()
{
    StandardTemplateSpec spec;
    spec.title = u"商品销售明细表"_qs;
    spec.columns = {{u"GoodsCode"_qs, u"货品代码"_qs, 30, {}, false, HAlign::Left},
        {u"CPrice"_qs, u"成本价"_qs, 25, u"0.00"_qs, false, HAlign::Right},
        {u"Amount"_qs, u"金额"_qs, 25, u"0.00"_qs, true, HAlign::Right}};
    return serializeTemplate(makeStandardTemplate(spec));
}

// db is declared before host and store because both take db.connection() when they are
// constructed; messages the code shows are read back from sink.messages.
class ReportManager : public ::testing::Test
{
protected:
    tamsa::test::TestDatabase db {tamsa::test::accountTemplate()};
    tamsa::test::RecordingSink sink;
    Host host {db.connection()};
    Prompts prompts;
    ReportStore store {db.connection()};

    // Returns the new row's id; the print menu names each template's action "R" followed by this
    // id.
    int add(const QString &name, const QByteArray &bytes = standardBytes())
    {
        return store.insert(host.moduleCode(), name, bytes);
    }
};

// Separators become "-" and each other action "objectName:text", so one comparison checks the
// menu's order and contents.
QStringList menuShape(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions())
        out << (a->isSeparator() ? u"-"_qs : a->objectName() + u':' + a->text());
    return out;
}

// An empty store still gives a separator and the design item; a template stored under another
// module code must not appear.
TEST_F(ReportManager, PrintMenuListsTheModulesTemplatesThenTheDesignItem)
{
    QMenu menu;
    BuildPrintMenu(&menu, host, {});
    EXPECT_EQ(menuShape(menu), (QStringList {u"-"_qs, u"New:设计报表..."_qs}));
    const int a = add(u"标准样式"_qs), b = add(u"按货品"_qs);
    store.insert(u"frmOther"_qs, u"别的模块"_qs, standardBytes());
    // Building again on the same menu must replace the earlier items, not add to them.
    BuildPrintMenu(&menu, host, {});
    EXPECT_EQ(menuShape(menu),
        (QStringList {u"R%1:标准样式"_qs.arg(a), u"R%1:按货品"_qs.arg(b), u"-"_qs, u"New:设计报表..."_qs}));
}

TEST_F(ReportManager, PrintingFollowsThePreviewParameterAndKeepsCostsMasked)
{
    add(u"标准样式"_qs);
    QMenu menu;
    BuildPrintMenu(&menu, host, {});
    // The right is withdrawn only after the menu is built, so the masking checked below reflects
    // the right in force when printing.
    host.data.setRight(u"CPrice"_qs, false);
    PrintTemplate(host, menu.actions().first(), &menu, {}, prompts);
    ASSERT_EQ(prompts.previewed.size(), 1);
    EXPECT_TRUE(prompts.printed.isEmpty());
    const PreparedReport &shown = prompts.previewed.first();
    EXPECT_EQ(shown.title, u"标准样式");
    EXPECT_TRUE(shown.pageTexts(0).contains(u"操作员：张三"_qs));
    EXPECT_EQ(shown.pageTexts(0).count(MaskText), 30);
    // With preview off, the same action goes to printDirect; an empty sink shows neither path
    // produced a message.
    host.preview = false;
    PrintTemplate(host, menu.actions().first(), &menu, {}, prompts);
    EXPECT_EQ(prompts.printed.size(), 1);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(ReportManager, StandardStyleCannotBeDeletedOthersAfterAYes)
{
    add(u"标准样式"_qs);
    add(u"其它"_qs);
    TfrmReportEdit edit(host, prompts);
    edit.show(); // its set-up lists the module's templates
    EXPECT_EQ(edit.windowTitle(), u"报表编辑");
    // Row 0 is the standard style: deleting it is refused with a message before any question is
    // asked.
    edit.grdList->setCurrentRow(0);
    edit.spbDelClick();
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, u"报表[标准样式]不允许删除！ ");
    EXPECT_EQ(sink.messages[0].title, u"提示");
    EXPECT_TRUE(prompts.questions.isEmpty());
    edit.grdList->setCurrentRow(1);
    // A "no" still asks the question but deletes nothing; the following "yes" asks again, so two
    // identical questions are recorded.
    prompts.answer = false;
    edit.spbDelClick();
    EXPECT_EQ(edit.names(), (QStringList {u"标准样式"_qs, u"其它"_qs}));
    prompts.answer = true;
    edit.spbDelClick();
    EXPECT_EQ(prompts.questions, (QStringList {u"您真的要删除该报表吗？ "_qs, u"您真的要删除该报表吗？ "_qs}));
    EXPECT_EQ(edit.names(), QStringList {u"标准样式"_qs});
}

TEST_F(ReportManager, ImportKeepsTheFileNameAndBytesAndRefusesForeignFiles)
{
    QTemporaryDir dir;
    prompts.file = dir.filePath(u"sales.frf"_qs);
    // Trailing whitespace makes a reserialized template differ, so the exact comparison below
    // proves the file's bytes were stored as read.
    const QByteArray bytes = standardBytes() + "\n  ";
    {
        QFile f(prompts.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TfrmReportEdit edit(host, prompts);
    edit.show(); // its set-up lists the module's templates
    edit.btnImportClick();
    EXPECT_EQ(edit.names(), QStringList {u"sales.frf"_qs});
    const QList<ReportEntry> rows = store.list(host.moduleCode());
    EXPECT_EQ(store.load(rows[0].rptId)->rptData, bytes);

    prompts.file = dir.filePath(u"exported"_qs);
    {
        QFile old(prompts.file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    // The watch reports files rewritten in place; export must replace the older file whole, and it
    // proposes the stored name as the file name.
    tamsa::test::InPlaceWatch watch(dir.path());
    edit.btnExportClick();
    EXPECT_EQ(watch.changedInPlace(), QStringList()) << "the old file is replaced whole";
    EXPECT_EQ(prompts.proposedNames, QStringList {u"sales.frf"_qs});
    QFile out(prompts.file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);

    prompts.file = dir.filePath(u"old.frf"_qs);
    {
        QFile f(prompts.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file that is not a template: import must leave the list as it was and show one error
        // titled 错误 naming the file.
        f.write(QByteArray("\x03TfrxReport\x00\x10", 13));
    }
    edit.btnImportClick();
    EXPECT_EQ(edit.names(), QStringList {u"sales.frf"_qs});
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].title, u"错误");
    EXPECT_TRUE(sink.messages[0].text.startsWith(u"文件[old.frf]不是可以导入的报表模板"_qs));
}

TEST_F(ReportManager, AddingStartsFromTheCurrentTemplateOnlyWhenThereIsOne)
{
    TfrmReportEdit edit(host, prompts);
    edit.show(); // its set-up lists the module's templates
    // With no templates there is no current one, so no yes/no question is asked and the designer
    // starts from a template with no bands.
    prompts.names = {u"空白"_qs};
    edit.spbAddClick();
    EXPECT_TRUE(prompts.questions.isEmpty()) << "no question without a current template";
    EXPECT_TRUE(prompts.startedFrom.bands.isEmpty());
    EXPECT_EQ(edit.names(), QStringList {u"空白"_qs});

    add(u"标准样式"_qs);
    // InitForm relists from the store; rows are then 空白 and 标准样式, so row 1 selects the standard
    // style as the template to copy.
    edit.InitForm();
    edit.grdList->setCurrentRow(1);
    prompts.names = {u"复制的"_qs};
    edit.spbAddClick();
    EXPECT_EQ(prompts.questions, QStringList {u"您要用 [标准样式] 作为模板吗？"_qs});
    EXPECT_FALSE(prompts.startedFrom.bands.isEmpty());
    EXPECT_EQ(prompts.designed.last(), u"复制的");

    // Closing the designer without saving leaves no row behind; a cancelled name changes nothing.
    prompts.saveOnDesign = false;
    // The first add opens the designer but nothing is saved; the second gets an empty name and
    // stops before the designer.
    prompts.names = {u"未保存"_qs};
    edit.spbAddClick();
    prompts.names = {};
    edit.spbAddClick();
    EXPECT_EQ(edit.names(), (QStringList {u"空白"_qs, u"标准样式"_qs, u"复制的"_qs}));
}

TEST_F(ReportManager, NamesStayUniqueWithinAModule)
{
    add(u"标准样式"_qs);
    add(u"甲"_qs);
    TfrmReportEdit edit(host, prompts);
    edit.show(); // its set-up lists the module's templates
    // Row 1 is 甲; renaming it to an existing name is refused with RptNameExists, and a free name
    // replaces it.
    edit.grdList->setCurrentRow(1);
    prompts.names = {u"标准样式"_qs};
    edit.SpeedButton1Click();
    EXPECT_EQ(edit.names(), (QStringList {u"标准样式"_qs, u"甲"_qs}));
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, msg::RptNameExists.arg(u"标准样式"_qs));
    prompts.names = {u"乙"_qs};
    edit.SpeedButton1Click();
    EXPECT_EQ(edit.names(), (QStringList {u"标准样式"_qs, u"乙"_qs}));
}

TEST_F(ReportManager, MergesKeyOnModuleAndName)
{
    // The existing row's bytes are marked "mine" so the merge's winner can be read back; the
    // source adds a second name.
    add(u"标准样式"_qs, "{\"mine\":1}");
    const QList<StoredReport> source {
        {0, host.moduleCode(), u"标准样式"_qs, "{\"theirs\":1}"}, {0, host.moduleCode(), u"*新"_qs, "{\"new\":1}"}};
    // TargetWins keeps the stored bytes for the shared name yet still adds the new name;
    // SourceWins then overwrites the shared row without adding a third.
    mergeTemplates(db.connection(), source, MergeWinner::TargetWins);
    QList<ReportEntry> rows = store.list(host.moduleCode());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(store.load(rows[0].rptId)->rptData, "{\"mine\":1}");
    EXPECT_EQ(rows[1].rptName, u"*新");
    mergeTemplates(db.connection(), source, MergeWinner::SourceWins);
    rows = store.list(host.moduleCode());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(store.load(rows[0].rptId)->rptData, "{\"theirs\":1}");
}

TEST_F(ReportManager, DesignerEditsTheStructureWithALivePreviewAndSavesReadableBytes)
{
    TemplateError error;
    const auto tpl = parseTemplate(standardBytes(), &error);
    ASSERT_TRUE(tpl.has_value());
    QByteArray saved;
    QString savedName;
    // The save callback captures bytes and name instead of writing to the store; returning true
    // reports the save succeeded.
    TfrmReportDesigner designer(host, *tpl, u"标准样式"_qs, [&](const QByteArray &bytes, const QString &name) {
        saved = bytes;
        savedName = name;
        return true;
    });
    // The designer lays out a preview as soon as it is built, from the host's data.
    EXPECT_TRUE(designer.lastPreview().pageTexts(0).contains(u"G01"_qs));
    // The new page header lands after the first band, which is why bands[1] is checked after
    // saving.
    designer.addBand(BandType::PageHeader);
    designer.addObject(ObjectType::Text);
    designer.insertExpression(u"Data1.GoodsName"_qs);
    designer.refreshPreview();
    EXPECT_TRUE(designer.lastPreview().pageTexts(0).contains(u"货品1"_qs));
    EXPECT_TRUE(designer.isModified());
    // An unknown band type must be refused, leaving the edited structure in place for the save
    // that follows.
    EXPECT_FALSE(designer.applyJson(u"{\"format\":\"tamsa-report\",\"version\":1,\"bands\":[{\"type\":\"x\"}]}"_qs));
    EXPECT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());
    EXPECT_EQ(savedName, u"标准样式");
    const auto back = parseTemplate(saved, &error);
    ASSERT_TRUE(back.has_value()) << error.message.toStdString();
    EXPECT_EQ(back->bands[1].type, BandType::PageHeader);
    EXPECT_EQ(back->bands[1].objects[0].text, u"[Data1.GoodsName]");
}

TEST_F(ReportManager, TheManagerAndTheDesignerAreFormsWithKeyboardNavigation)
{
    host.session.operatorCode = u"01"_qs;
    host.session.operatorName = u"系统管理员"_qs;
    db.connection().exec(u"delete from M_SystemLog"_qs);
    // Reads the system log in insertion order so entry and exit messages can be compared as a
    // list.
    const auto log = [this] {
        const Result r = db.connection().exec(u"select ExPlain from M_SystemLog order by LogId"_qs);
        QStringList texts;
        for (int i = 0; i < r.rowCount(); ++i)
            texts << r.text(i, 0);
        return texts;
    };
    // The manager opens from the print menu's "New" item on the window's module.
    QMenu menu;
    BuildPrintMenu(&menu, host, {});
    bool isDialogForm = false;
    QString caption;
    QStringList logWhileOpen;
    QWidget *afterDown = nullptr;
    // The timer fires inside the modal loop PrintTemplate enters for the "New" item; Escape closes
    // the dialog so PrintTemplate returns. An ASSERT here only leaves the lambda, so a failure
    // shows up in the expectations after it.
    QTimer::singleShot(0, [&] {
        auto *edit = qobject_cast<TfrmReportEdit *>(QApplication::activeModalWidget());
        ASSERT_NE(edit, nullptr);
        QApplication::setActiveWindow(edit);
        isDialogForm = dynamic_cast<TfrmDialogBase *>(edit) != nullptr;
        caption = edit->windowTitle();
        logWhileOpen = log();
        edit->spbAdd->setFocus();
        // Down arrow must move focus from spbAdd to spbEdit, as Tab would.
        QTest::keyClick(edit->spbAdd, Qt::Key_Down);
        afterDown = QApplication::focusWidget();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    PrintTemplate(host, menu.actions().last(), &menu, {}, prompts);
    EXPECT_TRUE(isDialogForm);
    EXPECT_EQ(caption, u"报表编辑"_qs);
    EXPECT_EQ(afterDown != nullptr ? afterDown->objectName() : QString(), u"spbEdit"_qs);
    // The entry message is written by the time the dialog is shown, and the exit message once
    // Escape closes it.
    EXPECT_EQ(logWhileOpen, QStringList {u"进入商品销售明细表"_qs});
    EXPECT_EQ(log(), (QStringList {u"进入商品销售明细表"_qs, u"正常退出商品销售明细表"_qs}));

    // The designer: Enter moves from one property to the next; no log entry of its own.
    TemplateError error;
    const auto tpl = parseTemplate(standardBytes(), &error);
    ASSERT_TRUE(tpl.has_value());
    TfrmReportDesigner designer(host, *tpl, u"标准样式"_qs, [](const QByteArray &, const QString &) { return true; });
    EXPECT_NE(dynamic_cast<TfrmStyleBase *>(&designer), nullptr);
    designer.show();
    QApplication::setActiveWindow(&designer);
    auto *name = designer.findChild<QLineEdit *>(u"报表名称"_qs);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Return in the report name field must move focus to the title field.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), designer.findChild<QLineEdit *>(u"标题"_qs));
    designer.close();
    // Closing the designer writes no log entry, so the count stays at the manager's two.
    EXPECT_EQ(log().size(), 2);
}

} // namespace

// The zoom label shows the zoom in force: after a step, at either limit, and after fitting the page's width or the
// whole page into the view, which the page then fills without overflowing.
TEST(ReportPreview, TheZoomLabelShowsTheZoomInForce)
{
    PreparedReport report;
    PreparedPage page;
    page.size = QSizeF(210, 297);
    report.pages << page;
    TfrmReportPreview preview(report);
    preview.resize(900, 700);
    preview.show();
    // Events are processed so the scroll area's viewport has its real size before any fitting.
    QApplication::processEvents();
    const QWidget *view = preview.findChild<QScrollArea *>()->viewport();
    const QLabel *label = preview.findChild<QLabel *>(u"lblZoom"_qs);
    ASSERT_NE(label, nullptr);
    struct Step
    {
        std::function<void()> act;
        // For fitted steps no zoom is checked directly; only the label must match whatever zoom
        // was chosen.
        double zoom; // 0: fitted
    };
    // 10 is clamped to the 4.0 maximum and 0.01 to the 0.25 minimum; fitPage(true) fits the whole
    // page, fitPage(false) the width.
    const Step steps[] = {
        {[&] { preview.setZoom(1.5); }, 1.5},
        {[&] { preview.setZoom(10); }, 4.0},
        {[&] { preview.setZoom(0.01); }, 0.25},
        {[&] { preview.fitPage(true); }, 0},
        {[&] { preview.fitPage(false); }, 0},
    };
    for (const Step &s : steps) {
        s.act();
        QApplication::processEvents();
        if (s.zoom > 0) {
            EXPECT_DOUBLE_EQ(preview.zoom(), s.zoom);
        }
        // The label is the zoom times 100, rounded, with a percent sign: zoom 1.5 gives "150%",
        // the 0.25 limit gives "25%".
        EXPECT_EQ(label->text(), u"%1%"_qs.arg(qRound(preview.zoom() * 100)));
    }
    // Fitted to the width: the page is as wide as the view, less a scroll bar at most.
    EXPECT_LE(preview.shownImage().width(), view->width());
    EXPECT_GE(preview.shownImage().width(), view->width() - 30);
    // Fitting the whole page must keep its height within the view, which for this tall page needs
    // a zoom below 1.
    preview.fitPage(true);
    EXPECT_LE(preview.shownImage().height(), view->height());
    EXPECT_LT(preview.zoom(), 1.0);
}
