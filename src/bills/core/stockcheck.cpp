#include "stockcheck.h"

#include "billno.h"
#include "messages.h"
#include "showmsg.h"
#include "systemlog.h"

#include <QDate>

namespace tamsa::bills {

namespace {

BillOutcome refusal(const QString &message)
{
    BillOutcome o;
    o.message = message;
    o.reason = message;
    return o;
}

BillOutcome success(const QString &billNo, int statements)
{
    BillOutcome o;
    o.ok = true;
    o.billNo = billNo;
    o.statements = statements;
    return o;
}

const BillKind &countKind()
{
    return *findBillKind(u"Check"_qs);
}

void clearSnapshot(Connection &c)
{
    c.exec(u"delete from D_TmpStockDetail"_qs);
    c.exec(u"delete from D_TmpStock"_qs);
}

} // namespace

QString OpenCheck(Connection &connection)
{
    const Result r = connection.exec(u"select BillNo from D_Check where IsFinish = -1"_qs);
    return r.rowCount() ? r.text(0, 0) : QString();
}

BillOutcome StartCheck(Connection &connection, qint64 storeId, const QString &typeCode, const QDate &billDate,
    const BillContext &context, const QString &givenNo)
{
    if (storeId <= 0)
        return refusal(msg::CheckChooseStore);
    if (!OpenCheck(connection).isEmpty())
        return refusal(msg::CheckAlreadyOpen);
    const QString billNo = givenNo.isEmpty() ? GetBillNo(connection, u"Check"_qs) : givenNo;
    if (billNo.isEmpty())
        return refusal(countKind().billNoFailed);
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(connection);
            // Both snapshot tables from one view of the stock.
            connection.exec(u"set transaction isolation level repeatable read"_qs);
            connection.exec(u"insert into D_Check (BillNo, BillDate, StoreId, IsFinish, Amount, Operator) "
                            "values ($1, $2, $3, -1, 0, $4)"_qs,
                {billNo, billDate, storeId, context.operatorName});
            clearSnapshot(connection);
            const Params p {storeId, typeCode.trimmed()};
            connection.exec(u"insert into D_TmpStock (GoodsId, StoreId, Quantity) "
                            "select a.GoodsId, a.StoreId, a.Quantity from D_Stock a "
                            "join B_Goods b on b.GoodsId = a.GoodsId "
                            "where a.StoreId = $1 and ($2 = '' or b.TypeCode = $2::citext)"_qs,
                p);
            connection.exec(u"insert into D_TmpStockDetail (GoodsId, StoreId, ColorId, SizeId, Quantity) "
                            "select a.GoodsId, a.StoreId, a.ColorId, a.SizeId, a.Quantity from D_StockDetail a "
                            "join B_Goods b on b.GoodsId = a.GoodsId "
                            "where a.StoreId = $1 and ($2 = '' or b.TypeCode = $2::citext)"_qs,
                p);
            tx.commit();
            break;
        } catch (const DbError &e) {
            rethrowIfLost(e);
            // The one-open-count index: another workstation started first.
            if (e.sqlState() == u"23505")
                return refusal(msg::CheckAlreadyOpen);
            // An audit or cancel that cleared the snapshot after this one's view was taken.
            if ((e.sqlState() == u"40001" || e.sqlState() == u"40P01") && attempt < 5)
                continue;
            return refusal(msg::CheckStartFailed + e.message());
        }
    }
    WriteLogQuietly(connection, context.operatorName, msg::BillLogNew.arg(countKind().moduleName, billNo));
    return success(billNo, 6);
}

BillOutcome AuditCheck(Connection &connection, const QString &billNo, bool fullCount, const BillContext &context)
{
    const QString no = billNo.trimmed();
    int statements = 0;
    int corrected = 0; // lines whose book quantity disagreed with their colour-size rows
    // The count is first rewritten as it is kept (goods not counted added, lines without difference dropped), then
    // posted; a failure is told and logged as a failed save of the count or as a failed audit.
    bool rewriting = false;
    QString reason;
    try {
        Transaction tx(connection);
        auto exec = [&](const QString &sql, const Params &params) {
            ++statements;
            return connection.exec(sql, params);
        };
        // Marking it first: a concurrent audit waits here and then finds nothing open.
        const Result head
            = exec(u"update D_Check set IsFinish = 1 where BillNo = $1 and IsFinish = -1 returning StoreId"_qs, {no});
        if (head.rowCount() != 1)
            return refusal(msg::CheckAlreadyAudited);
        const SqlValue store = head.value(0, 0);
        // A count saved moments ago is not in the statistics yet, so the planner takes its thousands of lines for
        // one and would join them row by row against the rest of the count. Every statement here works on whole
        // counts; hash and merge joins keep them linear.
        exec(u"set local enable_nestloop = off"_qs, {});
        const Params p {no, store};
        rewriting = true;
        // The number is both written and compared below: typed once, as text compares.
        if (fullCount) {
            exec(u"insert into D_CheckDetail (BillNo, ItemNo, GoodsId, Unit, Quantity, AccountQty, RealQty, CPrice, "
                 "Amount) "
                 "select $1::text, m.base + row_number() over (order by t.GoodsId), t.GoodsId, 1, -t.Quantity, "
                 "t.Quantity, "
                 "0, coalesce(g.CPrice, 0), round(-t.Quantity * coalesce(g.CPrice, 0), 2) "
                 "from D_TmpStock t join B_Goods g on g.GoodsId = t.GoodsId "
                 "cross join (select coalesce(max(ItemNo), 0) as base from D_CheckDetail where BillNo = $1) m "
                 "where t.StoreId = $2 "
                 "and not exists (select 1 from D_CheckDetail d where d.BillNo = $1 and d.GoodsId = t.GoodsId)"_qs,
                p);
            exec(u"insert into D_CheckDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity, AccountQty, RealQty) "
                 "select $1::text, d.ItemNo, s.ColorId, s.SizeId, -s.Quantity, s.Quantity, 0 "
                 "from D_CheckDetail d join D_TmpStockDetail s on s.GoodsId = d.GoodsId and s.StoreId = $2 "
                 "where d.BillNo = $1 and not exists "
                 "(select 1 from D_CheckDetailCS c where c.BillNo = $1 and c.ItemNo = d.ItemNo)"_qs,
                p);
            exec(u"insert into D_CheckDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity, AccountQty, RealQty) "
                 "select $1::text, d.ItemNo, -1, -1, d.Quantity, d.AccountQty, d.RealQty from D_CheckDetail d "
                 "where d.BillNo = $1 and not exists "
                 "(select 1 from D_CheckDetailCS c where c.BillNo = $1 and c.ItemNo = d.ItemNo)"_qs,
                {no});
            // A line's figures are its rows' sums; a snapshot total that disagreed with its rows is corrected (`o`
            // is the line as it was).
            const Result fixed = exec(u"update D_CheckDetail d set AccountQty = x.a, RealQty = x.r, Quantity = x.q, "
                                      "Amount = round(x.q * coalesce(d.CPrice, 0), 2) "
                                      "from (select ItemNo, sum(AccountQty) as a, sum(RealQty) as r, "
                                      "      sum(Quantity) as q from D_CheckDetailCS where BillNo = $1 "
                                      "      group by ItemNo) x, D_CheckDetail o "
                                      "where d.BillNo = $1 and d.ItemNo = x.ItemNo "
                                      "and o.BillNo = d.BillNo and o.ItemNo = d.ItemNo "
                                      "and (d.AccountQty, d.RealQty, d.Quantity) is distinct from (x.a, x.r, x.q) "
                                      "returning o.AccountQty is distinct from x.a"_qs,
                {no});
            for (int i = 0; i < fixed.rowCount(); ++i)
                corrected += std::get<bool>(fixed.value(i, 0)) ? 1 : 0;
        }
        exec(u"delete from D_CheckDetail d where d.BillNo = $1 and not exists "
             "(select 1 from D_CheckDetailCS c where c.BillNo = $1 and c.ItemNo = d.ItemNo and c.Quantity <> 0)"_qs,
            {no});
        exec(u"update D_Check set Amount = coalesce((select sum(Amount) from D_CheckDetail where BillNo = $1), 0) "
             "where BillNo = $1"_qs,
            {no});
        rewriting = false;
        // The rows sorted once, and the five arrays gathered in that order.
        const Result posted
            = exec(u"select PostStockRows($3, 1, $2, coalesce(array_agg(x.ItemNo), '{}'), "
                   "coalesce(array_agg(x.GoodsId), '{}'), coalesce(array_agg(x.ColorId), '{}'), "
                   "coalesce(array_agg(x.SizeId), '{}'), coalesce(array_agg(x.Quantity), '{}')) "
                   "from (select d.ItemNo, d.GoodsId, c.ColorId, c.SizeId, c.Quantity "
                   "      from D_CheckDetail d join D_CheckDetailCS c on c.BillNo = d.BillNo and c.ItemNo = d.ItemNo "
                   "      where d.BillNo = $1 order by d.ItemNo, c.ColorId, c.SizeId) x"_qs,
                {no, store, qint64(context.negStock ? 1 : 0)});
        if (!posted.isNull(0, 0)) {
            const Result name
                = connection.exec(u"select Name from B_Goods where GoodsId = $1"_qs, {toInt(posted.value(0, 0))});
            reason = msg::BillNegativeStock.arg(name.rowCount() ? name.text(0, 0) : posted.text(0, 0));
        } else {
            clearSnapshot(connection);
            statements += 2;
            tx.commit();
        }
    } catch (const DbError &e) {
        rethrowIfLost(e);
        reason = e.message();
    }
    if (!reason.isEmpty()) {
        // Logged once the transaction is rolled back, so the entry stays.
        const QString module = countKind().moduleName;
        WriteLogQuietly(connection, context.operatorName,
            rewriting ? msg::BillLogSaveFailed.arg(module, no, reason)
                      : msg::CheckAuditFailed + reason + u"(%1) (%2)"_qs.arg(module, no));
        BillOutcome o = refusal((rewriting ? msg::BillSaveFailed : msg::CheckAuditFailed) + reason);
        o.reason = reason;
        return o;
    }
    for (int i = 0; i < corrected; ++i)
        ShowMsg(msg::CheckAccountCorrected, MsgNotice);
    return success(no, statements);
}

BillOutcome CancelCheck(Connection &connection, const QString &billNo, const BillContext &context)
{
    const QString no = billNo.trimmed();
    try {
        Transaction tx(connection);
        const Result head = connection.exec(u"select IsFinish from D_Check where BillNo = $1 for update"_qs, {no});
        if (head.rowCount() != 1)
            return refusal(msg::BillGone);
        if (toInt(head.value(0, 0)) != -1)
            return refusal(msg::CheckAlreadyAudited);
        connection.exec(u"delete from D_Check where BillNo = $1"_qs, {no});
        clearSnapshot(connection);
        tx.commit();
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return refusal(e.message());
    }
    WriteLogQuietly(connection, context.operatorName, msg::BillLogDeleted.arg(no));
    return success(no, 4);
}

} // namespace tamsa::bills
