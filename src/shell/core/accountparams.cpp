/*
 * Reads and writes one account set's S_AccountInfo row and its POS flag in the registry's
 * AccountSet table. Ten text columns are mapped to AccountParams fields by position: TextColumns
 * and textField list them in the same order, so index i names both a column and its field. The
 * remaining flags and numbers are handled one by one. RegistryAccess opens its own registry
 * connection when it is built, and every one of its queries runs on that connection.
 */
#include "accountparams.h"

#include "accountsets.h"

namespace tamsa {

namespace {

// The order must match the field array in textField; adding a column to one list only would shift
// every later column onto the wrong field.
const QStringList TextColumns = {u"CorpName"_qs, u"Address"_qs, u"LawPerson"_qs, u"Bank"_qs, u"BankID"_qs, u"Tel"_qs,
    u"TaxNo"_qs, u"Fax"_qs, u"Email"_qs, u"Url"_qs};

// i must be below 10 (TextColumns.size()); the array has no bounds check.
QString *textField(AccountParams &p, qsizetype i)
{
    QString *fields[]
        = {&p.corpName, &p.address, &p.lawPerson, &p.bank, &p.bankId, &p.tel, &p.taxNo, &p.fax, &p.email, &p.url};
    return fields[i];
}

// Any non-zero integer in row 0 counts as true.
bool flag(const Result &r, const QString &column)
{
    return toInt(r.value(0, column)) != 0;
}

} // namespace

void KeepOnlyAccountInfo(Connection &connection, int accountId)
{
    connection.exec(u"delete from S_AccountInfo where AccountId <> $1"_qs, {qint64(accountId)});
}

std::optional<AccountParams> ReadAccountParams(Connection &connection, int accountId)
{
    const Result r = connection.exec(u"select * from S_AccountInfo where AccountId = $1"_qs, {qint64(accountId)});
    // A missing row gives nullopt rather than defaults, so callers choose the fallback.
    if (r.rowCount() == 0)
        return std::nullopt;
    AccountParams p;
    for (qsizetype i = 0; i < TextColumns.size(); ++i)
        *textField(p, i) = r.text(0, TextColumns[i]);
    p.preview = flag(r, u"PreView"_qs);
    p.getPrice = static_cast<int>(toInt(r.value(0, u"GetPrice"_qs)));
    p.cPriceRate = toDecimal(r.value(0, u"CPriceRate"_qs));
    p.negStock = flag(r, u"NegStock"_qs);
    p.seleStore = flag(r, u"SeleStore"_qs);
    p.buyDispCPrice = flag(r, u"BuyDispCPrice"_qs);
    return p;
}

void WriteAccountParams(Connection &connection, int accountId, const AccountParams &p)
{
    // The copy is needed because textField takes a non-const AccountParams.
    AccountParams copy = p;
    Params values;
    QStringList sets;
    for (qsizetype i = 0; i < TextColumns.size(); ++i) {
        values.emplace_back(*textField(copy, i));
        // Placeholders are numbered from 1, so CorpName is $1 and Url is $10.
        sets << u"%1 = $%2"_qs.arg(TextColumns[i]).arg(i + 1);
    }
    const auto next = [&](SqlValue v, const QString &column) {
        values.push_back(std::move(v));
        // Each placeholder takes the count after the push, so the six flag columns continue as $11
        // through $16.
        sets << u"%1 = $%2"_qs.arg(column).arg(values.size());
    };
    next(qint64(p.preview), u"PreView"_qs);
    next(qint64(p.getPrice), u"GetPrice"_qs);
    next(p.cPriceRate, u"CPriceRate"_qs);
    next(qint64(p.negStock), u"NegStock"_qs);
    next(qint64(p.seleStore), u"SeleStore"_qs);
    next(qint64(p.buyDispCPrice), u"BuyDispCPrice"_qs);
    // The id is the last value, $17, and the where clause reaches it through values.size().
    values.emplace_back(qint64(accountId));
    connection.exec(
        u"update S_AccountInfo set %1 where AccountId = $%2"_qs.arg(sets.join(u", "_qs)).arg(values.size()), values);
}

RegistryAccess::RegistryAccess(const Connection &accountConnection)
{
    openRegistry(m_registry, accountConnection);
}

bool RegistryAccess::isPos(int accountSetId)
{
    return m_registry.exec(u"select 1 from AccountSet where AccSetID = $1 and IsPos = 1"_qs, {qint64(accountSetId)})
               .rowCount()
        > 0;
}

bool RegistryAccess::otherPosSetExists(int accountSetId)
{
    return m_registry.exec(u"select 1 from AccountSet where AccSetID <> $1 and IsPos = 1"_qs, {qint64(accountSetId)})
               .rowCount()
        > 0;
}

void RegistryAccess::setPos(int accountSetId, bool pos)
{
    m_registry.exec(u"update AccountSet set IsPos = $1 where AccSetID = $2"_qs, {qint64(pos), qint64(accountSetId)});
}

} // namespace tamsa
