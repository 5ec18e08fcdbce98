/*
 * Runs the command-line render: reads a template and optional JSON data, lays the report out,
 * writes it as a PDF and prints the page count to standard output.
 */
#include "rendercommand.h"

#include "layout.h"
#include "painter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tamsa::reports {

namespace {

int fail(int code, const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    return code;
}

} // namespace

int renderCommand(const QStringList &args)
{
    QString templatePath, dataPath, pdfPath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        QString *target = a == u"--template" ? &templatePath
            : a == u"--data"                 ? &dataPath
            : a == u"--pdf"                  ? &pdfPath
                                             : nullptr;
        // Arguments come in flag-value pairs. An unknown flag, or a flag at the end with no value,
        // stops with the usage text, and a repeated flag keeps its last value.
        if (!target || i + 1 >= args.size())
            return fail(2, u"usage: render --template FILE --data FILE.json --pdf OUT.pdf"_qs);
        *target = args[++i];
    }
    // Exit code 2 marks bad arguments or input, and 1 a PDF that could not be written.
    if (templatePath.isEmpty() || pdfPath.isEmpty())
        return fail(2, u"usage: render --template FILE --data FILE.json --pdf OUT.pdf"_qs);
    QFile tf(templatePath);
    if (!tf.open(QIODevice::ReadOnly))
        return fail(2, u"cannot read %1"_qs.arg(templatePath));
    TemplateError error;
    const auto tpl = parseTemplate(tf.readAll(), &error);
    if (!tpl)
        return fail(2, error.message);
    MemoryReportData data;
    ReportVariables variables;
    // Without --data the report is laid out from a default MemoryReportData and no variables.
    if (!dataPath.isEmpty()) {
        QFile df(dataPath);
        if (!df.open(QIODevice::ReadOnly))
            return fail(2, u"cannot read %1"_qs.arg(dataPath));
        QJsonParseError pe {};
        const QJsonDocument doc = QJsonDocument::fromJson(df.readAll(), &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject())
            return fail(2, u"%1: %2"_qs.arg(dataPath, pe.errorString()));
        QString why;
        if (!loadJsonData(doc.object(), data, variables, &why))
            return fail(2, u"%1: %2"_qs.arg(dataPath, why));
    }
    const PreparedReport report = layoutReport(*tpl, data, variables);
    // Layout warnings go to standard error but do not change the exit code.
    for (const QString &w : report.warnings)
        std::fprintf(stderr, "%s\n", qUtf8Printable(w));
    if (!writePdf(report, pdfPath))
        return fail(1, u"cannot write %1"_qs.arg(pdfPath));
    std::printf("%lld\n", report.pages.size());
    return 0;
}

} // namespace tamsa::reports
