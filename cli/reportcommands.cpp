// tamsa-cli report, template and render: the lists and reports headless, under the same conditions, masking and
// standard templates as their windows.
#include "commands.h"

#include "billreport.h"
#include "columnspec.h"
#include "connection.h"
#include "dictionary.h"
#include "gridexport.h"
#include "layout.h"
#include "messages.h"
#include "moduletemplate.h"
#include "painter.h"
#include "rendercommand.h"
#include "reportdecl.h"
#include "rights.h"
#include "rowsetdata.h"
#include "rowsetmodel.h"

#include <QSaveFile>
#include <cstdio>

namespace tamsa::cli {

namespace {

// Writes one line of UTF-8 text to standard error; every failure message of these commands goes
// through it.
void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

// Quotes a field only when it holds a comma, a double quote or a line break, doubling each inner
// quote: a"b becomes "a""b", while plain text is returned unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', u"\"\""_qs) + u'"';
}

// Writes only the visible columns, in model order, with their titles as the header row and each
// cell as the model displays it, lines ending in CR LF. The indexes of the shown columns are
// gathered once so every row uses the same set.
bool writeCsv(const RowSetModel &model, const QString &path, QString *why)
{
    QList<int> shown;
    QStringList line;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.columns()[c].visible) {
            shown << c;
            line << csvField(model.columns()[c].title);
        }
    QString text = line.join(u',') + u"\r\n"_qs;
    for (int r = 0; r < model.rowCount(); ++r) {
        line.clear();
        for (const int c : shown)
            line << csvField(model.displayText(r, c));
        text += line.join(u',') + u"\r\n"_qs;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any earlier file at the path as it was; the reason goes to why.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

// An empty option gives no date and leaves ok alone; a text not in yyyy-MM-dd form clears ok, and
// it stays cleared because later calls only and into it.
std::optional<QDate> dateOption(const QString &text, bool *ok)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDate d = QDate::fromString(text, u"yyyy-MM-dd"_qs);
    *ok = *ok && d.isValid();
    return d;
}

// The module's stored "标准样式", else the generated one.
std::optional<reports::ReportTemplate> standardTemplate(Connection &connection, const QString &module)
{
    // The reason a stored template could not be read is not reported; the generated template is
    // used instead.
    QString unreadable;
    if (auto stored = reports::StoredTemplate(connection, module, msg::RptStandardName, &unreadable))
        return stored;
    return reports::ModuleStandardTemplate(connection, module);
}

} // namespace

int report(const Options &options)
{
    // Exactly one of --csv, --xlsx and --pdf must be given; outputs counts them.
    const int outputs = int(!options.csv.isEmpty()) + int(!options.xlsx.isEmpty()) + int(!options.pdf.isEmpty());
    bool datesOk = true;
    const auto from = dateOption(options.from, &datesOk);
    const auto to = dateOption(options.to, &datesOk);
    // Usage errors, an unknown module and a rejected condition exit with 2; database, login,
    // dictionary, template and export failures exit with 1.
    if (options.positional.size() != 1 || options.database.isEmpty() || outputs != 1 || !datesOk) {
        printError(u"用法：tamsa-cli report MODULECODE [--from YYYY-MM-DD --to YYYY-MM-DD] [--where FIELD=VALUE]... "
                   "--csv|--xlsx|--pdf OUT --database NAME [--operator CODE]"_qs);
        return 2;
    }
    const reports::ReportDeclaration *declaration = reports::findReportDeclaration(options.positional[0]);
    if (!declaration) {
        printError(u"未知的报表或列表“%1”。"_qs.arg(options.positional[0]));
        return 2;
    }
    Connection connection;
    if (!openDatabase(connection, options, options.database))
        return 1;
    const auto operatorCode = logInAs(connection, options);
    if (!operatorCode)
        return 1;
    QString why;
    // Builds the SQL condition and its readable text from the dates and the --where pairs; on
    // failure why holds the message shown.
    const auto condition = reports::CommandLineCondition(connection, *declaration, from, to, options.where, &why);
    if (!condition) {
        printError(why);
        return 2;
    }
    const auto entry = LoadDictionary(connection, declaration->vTableId);
    if (!entry)
        return 1;
    RowSetModel model;
    model.setRowSet(reports::RunReport(connection, *declaration, condition->sql));
    // A column is masked when it is a cost field and the operator lacks CPrice, or a price field
    // and the operator lacks Price, field names compared without case.
    const bool cost = HasModuleRight(connection, *operatorCode, u"CPrice"_qs);
    const bool price = HasModuleRight(connection, *operatorCode, u"Price"_qs);
    QList<ColumnSpec> columns = ColumnSpec::fromDictionary(*entry);
    for (ColumnSpec &c : columns)
        c.masked = (!cost && declaration->costFields.contains(c.field, Qt::CaseInsensitive))
            || (!price && declaration->priceFields.contains(c.field, Qt::CaseInsensitive));
    model.setColumns(columns);

    bool written = false;
    if (!options.csv.isEmpty()) {
        written = writeCsv(model, options.csv, &why);
    } else if (!options.xlsx.isEmpty()) {
        written = exportToXlsx(model, options.xlsx, &why);
    } else {
        const auto tpl = standardTemplate(connection, declaration->moduleCode);
        if (!tpl)
            return 1;
        // The PDF path hands the row set to the layout with each cost and price field tagged with
        // its right and both rights set, so the template can mask the same fields the grid masks.
        reports::MemoryReportData data;
        reports::MemoryDataSet &set = reports::AddRowSet(data, reports::Data1, model.rowSet());
        for (const QString &f : declaration->costFields)
            set.setFieldRight(f, reports::FieldRight::CostPrice);
        for (const QString &f : declaration->priceFields)
            set.setFieldRight(f, reports::FieldRight::Price);
        data.setRight(u"CPrice"_qs, cost);
        data.setRight(u"Price"_qs, price);
        reports::ReportVariables variables;
        // The layout gets the condition's text and the operator's name as variables.
        variables.setText(u"查询条件"_qs, condition->text);
        variables.setText(u"操作员"_qs, operatorName(connection, *operatorCode));
        written = reports::writePdf(reports::layoutReport(*tpl, data, variables), options.pdf);
        // writePdf gives no reason, so the message names the output path instead.
        if (!written)
            why = options.pdf;
    }
    if (!written) {
        printError(u"导出失败：%1"_qs.arg(why));
        return 1;
    }
    // On success the number of rows exported is the only thing written to standard output.
    std::printf("%d\n", model.rowCount());
    return 0;
}

int templateCommand(const Options &options)
{
    // Expects exactly "standard" and a module code; this command opens the database but logs no
    // operator in.
    if (options.positional.size() != 2 || options.positional[0] != u"standard" || options.database.isEmpty()) {
        printError(u"用法：tamsa-cli template standard MODULECODE --database NAME"_qs);
        return 2;
    }
    Connection connection;
    if (!openDatabase(connection, options, options.database))
        return 1;
    const QString &module = options.positional[1];
    // A module that names a bill window kind gets the bill's standard template, any other module
    // the generated module template.
    const bills::BillWindowKind *bill = bills::findBillWindowKind(module);
    const auto tpl
        = bill ? bills::BillStandardTemplate(connection, *bill) : reports::ModuleStandardTemplate(connection, module);
    if (!tpl)
        return 1;
    // The serialized template goes to standard output as raw bytes, with no newline added.
    const QByteArray bytes = reports::serializeTemplate(*tpl);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}

int render(const Options &options)
{
    // Takes no positional arguments; the options are turned back into an argument list for
    // renderCommand, whose exit code is returned unchanged.
    if (!options.positional.isEmpty()) {
        printError(u"用法：tamsa-cli render --template FILE [--data FILE.json] --pdf OUT"_qs);
        return 2;
    }
    QStringList args {u"--template"_qs, options.templateFile, u"--pdf"_qs, options.pdf};
    if (!options.data.isEmpty())
        args << u"--data"_qs << options.data;
    // When --template or --pdf is missing the list is emptied, so renderCommand receives no
    // arguments at all.
    if (options.templateFile.isEmpty() || options.pdf.isEmpty())
        args.clear();
    return reports::renderCommand(args);
}

} // namespace tamsa::cli
