/*
 * Gathers what a bill template prints and lays it out. BillReportData puts the lines, colour-size
 * rows, labels, head and account particulars into named memory data sets. Check, choice and member
 * boxes print through a text column named by HeadPrintColumn. SetBillReportVariables adds the
 * operator and company, and BillStandardTemplate builds the kind's generated layout from its head
 * fields. PrepareBillReport loads a stored bill into a fresh BillDocument, picks a stored or
 * generated template and lays the report out.
 */
#include "billreport.h"

#include "billlabels.h"
#include "messages.h"
#include "moduletemplate.h"
#include "rowsetdata.h"

namespace tamsa::bills {

namespace {

bool printedAsText(const HeadField &field)
{
    // These boxes store a flag or id, so the report prints their text from a separate column.
    return field.type == HeadField::Check || field.type == HeadField::Choice || field.type == HeadField::Member;
}

// What a check, choice or colour/size box shows for the head's value.
QString boxText(Connection &connection, const HeadField &field, const Row &head)
{
    if (field.type == HeadField::Check)
        return head.integer(field.column) != 0 ? msg::RptYes : msg::RptNo;
    // Choices are "text=value": the value is everything after the first '=' and the shown text the
    // part before it. An empty head value, or one no choice carries, shows nothing.
    if (field.type == HeadField::Choice) {
        for (const QString &choice : field.choices)
            if (!head.isEmpty(field.column) && choice.section(u'=', 1) == head.text(field.column))
                return choice.section(u'=', 0, 0);
        return {};
    }
    // Only member boxes reach this point. Their id names a colour or a size, chosen by the lookup,
    // and the text is empty when no row has it.
    const Result r
        = connection.exec(field.lookup == LookupKind::Color ? u"select Name from B_Color where ColorId = $1"_qs
                                                            : u"select Name from B_Size where SizeId = $1"_qs,
            {head.get(field.column)});
    return r.rowCount() ? r.text(0, 0) : QString();
}

// The account's particulars: the set's row, else the first.
Result accountInfo(Connection &connection, const BillPrinting &printing, const QString &columns)
{
    // false sorts before true, so the account set's row comes first; without one, the lowest
    // AccountId.
    return connection.exec(u"select %1 from S_AccountInfo order by AccountId <> $1, AccountId limit 1"_qs.arg(columns),
        {qint64(printing.accountSetId)});
}

} // namespace

QStringList MaskedLineColumns(const BillWindowKind &declaration, bool costVisible, bool priceVisible)
{
    QStringList masked;
    // With both rights missing, both lists are masked.
    if (!costVisible)
        masked << declaration.costColumns;
    if (!priceVisible)
        masked << declaration.priceColumns;
    return masked;
}

QString HeadPrintColumn(const HeadField &field)
{
    return printedAsText(field) ? field.column + u"Text"_qs : field.column;
}

std::unique_ptr<reports::MemoryReportData> BillReportData(
    const BillDocument &doc, const BillPrinting &printing, QString *notice)
{
    auto data = std::make_unique<reports::MemoryReportData>();
    const RowSet &lines = doc.lines();
    reports::MemoryDataSet &set = data->add(reports::Data1, lines.columnNames());
    for (int row = 0; row < lines.rowCount(); ++row) {
        // Only lines that take part print, while Data2 below gets every colour-size row.
        if (!doc.lineTakesPart(row))
            continue;
        std::vector<SqlValue> values;
        values.reserve(size_t(lines.columnCount()));
        for (int c = 0; c < lines.columnCount(); ++c)
            values.push_back(lines.value(row, c));
        set.addRow(std::move(values));
    }
    const BillWindowKind &declaration = doc.declaration();
    // Each field is tagged with the right that governs it; setRight below gives each right's state
    // for this operator.
    for (const QString &f : declaration.costColumns)
        set.setFieldRight(f, reports::FieldRight::CostPrice);
    for (const QString &f : declaration.priceColumns)
        set.setFieldRight(f, reports::FieldRight::Price);
    reports::AddRowSet(*data, reports::Data2, doc.cs());
    if (declaration.barcodeLabels) {
        QString refusal;
        reports::AddRowSet(*data, reports::Data3, BillLabels(doc, &refusal));
        // notice is emptied when the labels were made and holds the refusal when there were too
        // many.
        if (notice)
            *notice = refusal;
    }

    QStringList headFields;
    std::vector<SqlValue> headValues;
    for (const auto &[name, value] : doc.head().values()) {
        headFields << columnSpelling(name);
        headValues.push_back(value);
    }
    // Every head field prints, also one the bill leaves out (a finished goods' unit without goods).
    for (const HeadField &f : declaration.head)
        if (printedAsText(f)) {
            // A box prints under its Text column next to its raw column, which the head values
            // above give when the head holds it.
            headFields << HeadPrintColumn(f);
            headValues.emplace_back(boxText(doc.connection(), f, doc.head()));
        } else if (!doc.head().has(f.column)) {
            headFields << f.column;
            headValues.emplace_back();
        }
    data->add(reports::MasterSet, headFields).addRow(std::move(headValues));

    reports::AddRowSet(
        *data, reports::AccountInfoSet, RowSet::fromResult(accountInfo(doc.connection(), printing, u"*"_qs)));
    data->setRight(u"CPrice"_qs, printing.costVisible);
    data->setRight(u"Price"_qs, printing.priceVisible);
    return data;
}

void SetBillReportVariables(Connection &connection, reports::ReportVariables &variables, const BillPrinting &printing)
{
    variables.setText(u"操作员"_qs, printing.operatorName);
    const Result info = accountInfo(connection, printing, u"CorpName"_qs);
    // A blank CorpName, or no account row, falls back to the account set's name.
    const QString company = info.rowCount() ? info.text(0, 0).trimmed() : QString();
    variables.setText(reports::CompanyVariable, company.isEmpty() ? printing.accountSetName : company);
}

std::optional<reports::ReportTemplate> BillStandardTemplate(Connection &connection, const BillWindowKind &declaration)
{
    reports::DocumentLayout layout;
    layout.linesKey = declaration.detailKey;
    reports::DocumentParts &parts = layout.parts;
    parts.title = declaration.title;
    for (const HeadField &f : declaration.head) {
        reports::HeadCell cell;
        // A label is used as it stands; otherwise a check box caption gets a full-width colon;
        // with neither, the cell has no caption.
        cell.caption = !f.label.isEmpty() ? f.label : f.caption.isEmpty() ? QString() : f.caption + u"："_qs;
        cell.field = HeadPrintColumn(f);
        if (f.type == HeadField::Date)
            cell.format = u"yyyy-mm-dd"_qs;
        // Memo is the one wide cell, matched whatever its case.
        cell.wide = f.column.compare(u"Memo"_qs, Qt::CaseInsensitive) == 0;
        parts.head << cell;
        // A document without lines prints the amount of its head.
        if (declaration.detailKey.isEmpty() && f.column.compare(u"Amount"_qs, Qt::CaseInsensitive) == 0)
            parts.amountInHead = true;
    }
    // Amount is the total field unless the kind has neither lines nor an Amount head field. A
    // head-only kind with Amount prints it in the head and still totals it.
    parts.amountField = declaration.detailKey.isEmpty() && !parts.amountInHead ? QString() : u"Amount"_qs;
    return reports::ModuleStandardTemplate(connection, declaration.moduleCode(), &layout);
}

std::optional<reports::PreparedReport> PrepareBillReport(Connection &connection, const BillWindowKind &declaration,
    const QString &billNo, const QString &templateName, const BillPrinting &printing, QString *why)
{
    // A fresh document, apart from any window's bill, so printing changes no window.
    BillDocument doc(connection, declaration);
    if (!doc.load(billNo)) {
        *why = msg::BillGone;
        return std::nullopt;
    }
    // Derived head values are filled as the window shows them, so they print too.
    if (declaration.headShown)
        declaration.headShown(doc);
    const QString name = templateName.isEmpty() ? msg::RptStandardName : templateName;
    QString unreadable;
    auto tpl = reports::StoredTemplate(connection, declaration.moduleCode(), name, &unreadable);
    // A template that exists but cannot be read stops here and does not fall back to the generated
    // one.
    if (!tpl && !unreadable.isEmpty()) {
        *why = unreadable;
        return std::nullopt;
    }
    // Only the standard name falls back to the generated layout; any other missing name is refused
    // below.
    if (!tpl && name == msg::RptStandardName)
        tpl = BillStandardTemplate(connection, declaration);
    if (!tpl) {
        *why = msg::RptTemplateUnknown.arg(name);
        return std::nullopt;
    }
    tpl->title = name;
    reports::ReportVariables variables;
    SetBillReportVariables(connection, variables, printing);
    return reports::layoutReport(*tpl, *BillReportData(doc, printing), variables);
}

} // namespace tamsa::bills
