/*
 * Imports goods, clients or suppliers from a spreadsheet in one transaction of its own.
 * ImportMasterSheets picks the sheet, checks the required headers and passes each row through
 * Reader to importGoods or importPartners; FirstSeen refuses values repeated in the file. Goods
 * are saved through InsertGoods, while partners are staged with COPY, checked against stored codes
 * and names, and inserted with InsertNumbered. Every RowError, Cancelled, MasterError or DbError
 * becomes an ImportOutcome whose message names the sheet row and column when known, and commit is
 * reached only when every step succeeded.
 */
#include "masterimport.h"

#include "copyin.h"
#include "goodscore.h"
#include "messages.h"
#include "sqltext.h"

#include <QFileInfo>
#include <QHash>
#include <stdexcept>

namespace tamsa {

namespace {

// A bad cell or row found while reading the sheet.
struct RowError
{
    // The sheet row number shown to the operator (0 when none), with the column caption and the
    // message.
    int row = 0;
    QString column;
    QString text;
};

// Thrown when the progress callback returns false or a copy is cancelled; only ImportMasterSheets
// catches it.
struct Cancelled
{ };

// While reading, progress is reported every 500 rows, so a 10,000-row sheet calls the callback 20
// times in that phase.
constexpr qsizetype ProgressEvery = 500;

class Reader
{
public:
    // Keeps a reference to the table, so a Reader must not outlive it.
    Reader(const SheetTable &table, qsizetype row)
        : m_table(table)
        , m_row(row)
    { }
    int number() const { return m_table.rowNumber(m_row); }
    // A text column: null when absent (or `absent` when given), the trimmed cell otherwise ('' when empty).
    QString text(const QString &header, const QString &absent = QString()) const
    {
        if (!m_table.has(header))
            return absent;
        const QString v = m_table.cell(m_row, header);
        // A null cell gives a null text, or `absent` when one was given. For example, text(name,
        // "") turns a missing name into '' so the isEmpty checks catch it.
        return v.isNull() ? (absent.isNull() ? QString() : absent) : v;
    }
    std::optional<Decimal> number(const QString &header) const
    {
        const QString v = m_table.cell(m_row, header);
        if (v.isNull())
            return std::nullopt;
        // Commas are stripped before parsing, so "1,234.5" reads as 1234.5. Any other unparsable
        // text throws RowError quoting the cell as written.
        QString plain = v;
        plain.remove(u',');
        const auto d = Decimal::parse(plain);
        if (!d)
            throw RowError {number(), header, msg::ImportNotNumber.arg(v)};
        return d;
    }

private:
    const SheetTable &m_table;
    qsizetype m_row;
};

// Remembers the first row of each (case-insensitive, as the database compares) value.
class FirstSeen
{
public:
    explicit FirstSeen(QString header)
        : m_header(std::move(header))
    { }
    void add(const QString &value, int row)
    {
        // Empty values are ignored, so blank bar codes never clash.
        if (value.isEmpty())
            return;
        const QString key = value.toLower();
        // "AB1" on row 5 then "ab1" on row 9 throws for row 9, naming row 5.
        if (const auto it = m_rows.constFind(key); it != m_rows.cend())
            throw RowError {row, m_header, msg::ImportDuplicateInFile.arg(value, QString::number(*it))};
        m_rows.insert(key, row);
    }

private:
    QString m_header;
    QHash<QString, int> m_rows;
};

QHash<QString, QString> nameMap(Connection &connection, const QString &sql)
{
    QHash<QString, QString> map;
    const Result r = connection.exec(sql);
    for (int i = 0; i < r.rowCount(); ++i) {
        // When two names differ only in case, the first row returned wins; for categories that is
        // the shortest code, then the lowest.
        const QString key = r.text(i, 0).toLower();
        if (!map.contains(key))
            map.insert(key, r.text(i, 1));
    }
    return map;
}

void report(const ImportOptions &options, qsizetype done, qsizetype total)
{
    if (options.progress && !options.progress(done, total))
        throw Cancelled {};
}

qsizetype importGoods(Connection &connection, const SheetTable &table, const ImportOptions &options, qsizetype &skipped)
{
    const auto categories = nameMap(connection, u"select Name, Code from B_GoodsType order by length(Code), Code"_qs);
    const auto colorGroups = nameMap(connection, u"select Name, CGroupId from B_CGroup"_qs);
    const auto sizeGroups = nameMap(connection, u"select Name, SGroupId from B_SGroup"_qs);
    // Reading takes the first half of the progress range and InsertGoods the second, hence twice
    // the row count.
    const qsizetype total = table.rowCount() * 2;

    std::vector<GoodsRecord> goods;
    std::vector<int> rows;
    FirstSeen codes(u"货品代码"_qs), barCodes(u"条形码"_qs);
    for (qsizetype i = 0; i < table.rowCount(); ++i) {
        if (i % ProgressEvery == 0)
            report(options, i, total);
        const Reader r(table, i);
        GoodsRecord g;
        g.code = r.text(u"货品代码"_qs);
        // A row without a code is counted as skipped rather than refused, and none of its other
        // cells are read.
        if (g.code.isEmpty()) {
            ++skipped;
            continue;
        }
        // A missing name column or cell reads as '', so it is refused as empty.
        g.name = r.text(u"货品简称"_qs, u""_qs);
        if (g.name.isEmpty())
            throw RowError {r.number(), u"货品简称"_qs, msg::GoodsNameEmpty};
        g.barCode = r.text(u"条形码"_qs);
        g.fullName = r.text(u"货品全称"_qs, u""_qs);
        g.model = r.text(u"型号及规格"_qs);
        g.unit1 = r.text(u"单位"_qs, u""_qs);
        g.pArea = r.text(u"生产厂家"_qs);
        g.memo = r.text(u"备注"_qs);
        g.sPrice1 = r.number(u"销售价1"_qs);
        g.sPrice2 = r.number(u"销售价2"_qs);
        g.sPrice3 = r.number(u"销售价3"_qs);
        g.sPrice4 = r.number(u"销售价4"_qs);
        g.cPrice = r.number(u"成本价"_qs);
        g.topQty = r.number(u"库存上限"_qs);
        g.downQty = r.number(u"库存下限"_qs);
        if (const QString type = r.text(u"货品类别"_qs); !type.isEmpty()) {
            const auto it = categories.constFind(type.toLower());
            if (it == categories.cend())
                throw RowError {r.number(), u"货品类别"_qs, msg::ImportUnknownCategory.arg(type)};
            g.typeCode = *it;
        }
        if (const QString group = r.text(u"颜色组"_qs); !group.isEmpty()) {
            const auto it = colorGroups.constFind(group.toLower());
            if (it == colorGroups.cend())
                throw RowError {r.number(), u"颜色组"_qs, msg::ImportUnknownColorGroup.arg(group)};
            g.cGroupId = it->toLongLong();
        }
        if (const QString group = r.text(u"尺码组"_qs); !group.isEmpty()) {
            const auto it = sizeGroups.constFind(group.toLower());
            if (it == sizeGroups.cend())
                throw RowError {r.number(), u"尺码组"_qs, msg::ImportUnknownSizeGroup.arg(group)};
            g.sGroupId = it->toLongLong();
        }
        // The no-colour and no-size groups (-1) mean none, as in the dialog.
        if (g.cGroupId <= 0)
            g.cGroupId = -1;
        if (g.sGroupId <= 0)
            g.sGroupId = -1;
        // Colour only gives 1, size only 2, both 3 (1 | 2) and neither 0, so CheckGoods' group
        // checks always pass for imported rows.
        g.csOptions = (g.cGroupId > 0 ? CSColors : CSNone) | (g.sGroupId > 0 ? CSSizes : CSNone);
        // Duplicates within the file are refused here, with both rows named, before anything
        // reaches the database.
        codes.add(g.code, r.number());
        barCodes.add(g.barCode, r.number());
        goods.push_back(std::move(g));
        // Maps the batch index that InsertGoods reports back to the sheet row number.
        rows.push_back(r.number());
    }

    InsertGoodsOptions insert;
    const qsizetype read = table.rowCount();
    if (options.progress)
        insert.progress = [&](qsizetype done, qsizetype) { return options.progress(read + done, total); };
    try {
        InsertGoods(connection, goods, insert);
    } catch (const MasterError &e) {
        // InsertGoods reports cancellation as a MasterError; turning it into Cancelled makes the
        // outcome read as cancelled rather than failed.
        if (e.message() == msg::ImportCancelled)
            throw Cancelled {};
        if (e.index() >= 0) {
            const GoodsRecord &g = goods[static_cast<size_t>(e.index())];
            // The generic save failure for a stored duplicate is reworded with the record's own
            // bar code or code; other messages pass through unchanged.
            const QString text = e.message() != msg::GoodsSaveFailed ? e.message()
                : e.column() == u"条形码"                            ? msg::ImportBarCodeExists.arg(g.barCode)
                                                                     : msg::ImportCodeExists.arg(g.code);
            throw RowError {rows[static_cast<size_t>(e.index())], e.column(), text};
        }
        // Errors about no single record reach ImportMasterSheets, which reports them without a
        // row.
        throw;
    }
    return static_cast<qsizetype>(goods.size());
}

// What differs between client and supplier imports: target table and key, sheet headers and
// messages; client switches on the client-only checks and columns.
struct PartnerKind
{
    QString table, key, codeHeader, nameHeader, fullNameHeader, formatError, nameEmpty, opening, balance;
    bool client;
};

const PartnerKind ClientKind {u"B_Client"_qs, u"ClientId"_qs, u"客户代码"_qs, u"客户简称"_qs, u"客户全称"_qs,
    msg::ImportClientFormat, u"客户名称不能为空！"_qs, u"FirstReceive"_qs, u"Receive"_qs, true};
const PartnerKind SupplierKind {u"B_Supplier"_qs, u"SupplierId"_qs, u"供应商代码"_qs, u"供应商简称"_qs,
    u"供应商全称"_qs, msg::ImportSupplierFormat, u"供应商名称不能为空！"_qs, u"FirstPay"_qs, u"Payable"_qs, false};

// Staged columns and the sheet headers they come from (null header: filled below).
const QStringList PartnerColumns = {u"ord"_qs, u"code"_qs, u"name"_qs, u"fullname"_qs, u"areacode"_qs, u"typecode"_qs,
    u"contactor"_qs, u"phone"_qs, u"fax"_qs, u"address"_qs, u"postcode"_qs, u"bank"_qs, u"bankid"_qs, u"taxid"_qs,
    u"credit"_qs, u"email"_qs, u"url"_qs, u"mobilephone"_qs, u"opening"_qs, u"memo"_qs};

qsizetype importPartners(Connection &connection, const PartnerKind &kind, const SheetTable &table,
    const ImportOptions &options, qsizetype &skipped)
{
    const qsizetype total = table.rowCount() * 2;
    std::vector<std::vector<QString>> staged;
    std::vector<int> rows;
    FirstSeen codes(kind.codeHeader), names(kind.nameHeader);
    for (qsizetype i = 0; i < table.rowCount(); ++i) {
        if (i % ProgressEvery == 0)
            report(options, i, total);
        const Reader r(table, i);
        const QString code = r.text(kind.codeHeader);
        if (code.isEmpty()) {
            ++skipped;
            continue;
        }
        const QString name = r.text(kind.nameHeader, u""_qs);
        if (name.isEmpty())
            throw RowError {r.number(), kind.nameHeader, kind.nameEmpty};
        // The reserved code is compared upper-cased, so it is refused in any case; the reserved
        // name is compared exactly.
        if (kind.client && code.toUpper() == u"SK9898")
            throw RowError {r.number(), kind.codeHeader, msg::ClientReservedCode};
        if (kind.client && name == u"散客")
            throw RowError {r.number(), kind.nameHeader, msg::ClientReservedName};
        const auto opening = r.number(u"期初金额"_qs);
        // An opening amount is refused unless the options allow it; an absent value always passes.
        if (opening && !options.mayImportOpeningAmounts)
            throw RowError {r.number(), u"期初金额"_qs, msg::ImportOpeningNotAllowed};
        const auto credit = kind.client ? r.number(u"信用额度"_qs) : std::nullopt;
        codes.add(code, r.number());
        names.add(name, r.number());
        // Values follow PartnerColumns order. ord is the 1-based staged position, which the
        // duplicate query maps back through rows. Suppliers stage a null type code and credit.
        staged.push_back({QString::number(staged.size() + 1), code, name, r.text(kind.fullNameHeader, u""_qs),
            r.text(u"区域代码"_qs), kind.client ? r.text(u"类型代码"_qs) : QString(), r.text(u"联系人"_qs, u""_qs),
            r.text(u"电话"_qs), r.text(u"传真"_qs), r.text(u"地址"_qs), r.text(u"邮政编码"_qs), r.text(u"开户银行"_qs),
            r.text(u"银行帐号"_qs), r.text(u"税号"_qs), credit ? credit->toString() : QString(), r.text(u"EMail"_qs),
            r.text(u"网址"_qs), r.text(u"手机"_qs), opening ? opening->toString() : QString(), r.text(u"备注"_qs)});
        rows.push_back(r.number());
    }
    // With no rows, nothing is locked, staged or inserted and the count is 0.
    if (staged.empty())
        return 0;

    const QString table_ = sqlIdentifier(kind.table);
    // Locked before staging so the stored-duplicate checks and the max + 1 keys stay valid until
    // commit.
    connection.exec(u"lock table %1 in share row exclusive mode"_qs.arg(table_));
    connection.exec(u"create temp table if not exists tamsa_partner_in (ord integer primary key, code citext, "
                    "name citext, fullname citext, areacode citext, typecode citext, contactor citext, phone citext, "
                    "fax citext, address citext, postcode citext, bank citext, bankid citext, taxid citext, "
                    "credit numeric, email citext, url citext, mobilephone citext, opening numeric, memo citext) "
                    "on commit delete rows"_qs);
    connection.exec(u"truncate tamsa_partner_in"_qs);
    try {
        CopyIn(connection, u"tamsa_partner_in"_qs, PartnerColumns, staged,
            [&](qsizetype done) { return !options.progress || options.progress(table.rowCount() + done, total); });
    } catch (const DbError &e) {
        if (e.sqlState() == u"57014")
            throw Cancelled {};
        throw;
    }
    // Codes are checked before names, so a row clashing on both is reported for its code.
    for (const auto &[column, header, text] : {std::tuple {u"code"_qs, kind.codeHeader, msg::ImportCodeExists},
             std::tuple {u"name"_qs, kind.nameHeader, msg::ImportNameExists}}) {
        const Result r = connection.exec(u"select t.ord, t.%1 from tamsa_partner_in t join %2 p on p.%1 = t.%1 "
                                         "order by t.ord limit 1"_qs.arg(sqlIdentifier(column), table_));
        if (r.rowCount() > 0)
            throw RowError {rows[static_cast<size_t>(toInt(r.value(0, 0)) - 1)], header, text.arg(r.text(0, 1))};
    }
    // The opening amount fills both the opening and the running balance column, 0 when absent.
    const QString insert = kind.client
        ? u"insert into B_Client (ClientId, Code, Name, FullName, AreaCode, TypeCode, Contactor, Phone, Fax, "
          "Address, PostCode, Bank, BankId, TaxId, Credit, EMail, Url, MobilePhone, FirstReceive, Receive, Memo) "
          "select $1::integer + ord, code, name, fullname, areacode, typecode, contactor, phone, fax, address, "
          "postcode, bank, bankid, taxid, credit, email, url, mobilephone, coalesce(opening, 0), "
          "coalesce(opening, 0), memo from tamsa_partner_in order by ord"_qs
        : u"insert into B_Supplier (SupplierId, Code, Name, FullName, AreaCode, Contactor, Phone, Fax, Address, "
          "PostCode, Bank, BankId, TaxId, EMail, Url, MobilePhone, FirstPay, Payable, Memo) "
          "select $1::integer + ord, code, name, fullname, areacode, contactor, phone, fax, address, postcode, "
          "bank, bankid, taxid, email, url, mobilephone, coalesce(opening, 0), coalesce(opening, 0), memo "
          "from tamsa_partner_in order by ord"_qs;
    // A second key collision is reported with the generic import failure.
    InsertNumbered(connection, kind.table, kind.key, insert, msg::ImportFailed);
    return static_cast<qsizetype>(staged.size());
}

ImportOutcome failed(const QString &reason, int row = 0, const QString &column = {})
{
    ImportOutcome o;
    o.sheetRow = row;
    o.column = column;
    // Gives the reason alone when no row is known; otherwise it is prefixed with the row, and also
    // the column when one is named.
    o.message = msg::ImportFailed
        + (row > 0 ? (column.isEmpty() ? msg::ImportAtRow.arg(row).arg(reason)
                                       : msg::ImportAtCell.arg(row).arg(column, reason))
                   : reason);
    return o;
}

} // namespace

ImportOutcome ImportMasterFile(
    Connection &connection, ImportKind kind, const QString &path, const ImportOptions &options)
{
    QString error;
    // An unreadable file gives a not-ok outcome with the reader's error appended, and the database
    // is never touched.
    const auto sheets = ReadSpreadsheet(path, &error);
    if (!sheets) {
        ImportOutcome o;
        o.message = msg::ImportOpenFailed + error;
        return o;
    }
    return ImportMasterSheets(connection, kind, *sheets, QFileInfo(path).completeBaseName(), options);
}

ImportOutcome ImportMasterSheets(Connection &connection, ImportKind kind, const QList<Sheet> &sheets,
    const QString &fileBaseName, const ImportOptions &options)
{
    // Refused because this function begins and commits its own transaction.
    if (connection.inTransaction())
        throw std::logic_error("an import runs in a transaction of its own");
    if (sheets.isEmpty())
        return failed(msg::ImportNoSheet);
    // Goods always read the first sheet. Clients and suppliers prefer a sheet named like the file
    // without its extension, and otherwise fall back to the first.
    const Sheet *sheet = &sheets.first();
    if (kind != ImportKind::Goods) {
        for (const Sheet &s : sheets)
            if (s.name == fileBaseName) {
                sheet = &s;
                break;
            }
    }
    const SheetTable table(*sheet);
    const PartnerKind &partner = kind == ImportKind::Clients ? ClientKind : SupplierKind;
    // Only the code and name headers are required; other columns are read when present.
    const bool formatOk = kind == ImportKind::Goods ? table.has(u"货品代码"_qs) && table.has(u"货品简称"_qs)
                                                    : table.has(partner.codeHeader) && table.has(partner.nameHeader);
    if (!formatOk) {
        ImportOutcome o;
        o.message = kind == ImportKind::Goods ? msg::ImportGoodsFormat : partner.formatError;
        return o;
    }

    ImportOutcome outcome;
    try {
        Transaction transaction(connection);
        outcome.imported = kind == ImportKind::Goods
            ? importGoods(connection, table, options, outcome.skipped)
            : importPartners(connection, partner, table, options, outcome.skipped);
        // Any exception thrown before this line leaves the block without committing, so a refused
        // row leaves nothing committed.
        transaction.commit();
        outcome.ok = true;
        outcome.message = msg::ImportDone.arg(outcome.imported);
    } catch (const RowError &e) {
        return failed(e.text, e.row, e.column);
    } catch (const Cancelled &) {
        ImportOutcome o;
        o.cancelled = true;
        o.message = msg::ImportCancelled;
        return o;
    } catch (const MasterError &e) {
        return failed(e.message());
    } catch (const DbError &e) {
        // Errors that rethrowIfLost lets through become a failed outcome carrying the server's
        // message.
        rethrowIfLost(e);
        return failed(e.message());
    }
    return outcome;
}

} // namespace tamsa
