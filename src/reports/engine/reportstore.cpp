/*
 * Stores report templates as rows of M_Report through a borrowed Connection, with every value
 * passed as a numbered parameter. list returns only ids and names, while load also returns the
 * stored bytes. The database assigns RptId on insert. mergeTemplates copies rows into another
 * database, matched on (ModuleId, RptName) inside one transaction, and either replaces the
 * target's bytes or keeps them.
 */
#include "reportstore.h"

namespace tamsa::reports {

QList<ReportEntry> ReportStore::list(const QString &moduleId)
{
    const Result r
        = m_connection.exec(u"select RptId, RptName from M_Report where ModuleId = $1 order by RptId"_qs, {moduleId});
    QList<ReportEntry> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({int(toInt(r.value(i, 0))), r.text(i, 1)});
    return out;
}

std::optional<StoredReport> ReportStore::load(int rptId)
{
    const Result r = m_connection.exec(
        u"select RptId, ModuleId, RptName, RptData from M_Report where RptId = $1"_qs, {qint64(rptId)});
    if (r.rowCount() == 0)
        return std::nullopt;
    const SqlValue data = r.value(0, 3);
    // When RptData does not hold bytes, as with a null column, the template comes back with empty
    // bytes.
    const auto *bytes = std::get_if<QByteArray>(&data);
    return StoredReport {rptId, r.text(0, 1), r.text(0, 2), bytes ? *bytes : QByteArray()};
}

bool ReportStore::nameExists(const QString &moduleId, const QString &name, int exceptRptId)
{
    // exceptRptId leaves out the row being edited, so saving a template under its own name is not
    // a clash.
    const Result r
        = m_connection.exec(u"select 1 from M_Report where ModuleId = $1 and RptName = $2 and RptId <> $3"_qs,
            {moduleId, name, qint64(exceptRptId)});
    return r.rowCount() > 0;
}

int ReportStore::insert(const QString &moduleId, const QString &name, const QByteArray &data)
{
    const Result r
        = m_connection.exec(u"insert into M_Report (ModuleId, RptName, RptData) values ($1, $2, $3) returning RptId"_qs,
            {moduleId, name, data});
    // The new key comes from the returning clause, so insert never picks an RptId itself.
    return int(toInt(r.value(0, 0)));
}

void ReportStore::update(int rptId, const QString &moduleId, const QString &name, const QByteArray &data)
{
    // ModuleId is written too, so an update can move a template to another module.
    m_connection.exec(u"update M_Report set ModuleId = $2, RptName = $3, RptData = $4 where RptId = $1"_qs,
        {qint64(rptId), moduleId, name, data});
}

void ReportStore::rename(int rptId, const QString &name)
{
    m_connection.exec(u"update M_Report set RptName = $2 where RptId = $1"_qs, {qint64(rptId), name});
}

void ReportStore::remove(int rptId)
{
    m_connection.exec(u"delete from M_Report where RptId = $1"_qs, {qint64(rptId)});
}

void mergeTemplates(Connection &target, const QList<StoredReport> &source, MergeWinner winner)
{
    Transaction tx(target);
    for (const StoredReport &s : source) {
        // Keys are never copied between databases; the target numbers its own rows.
        if (winner == MergeWinner::SourceWins) {
            // In PostgreSQL, on conflict with a column list needs a unique index on (ModuleId,
            // RptName). excluded.RptData is the incoming bytes, and the target's RptId and name
            // stay as they are.
            target.exec(u"insert into M_Report (ModuleId, RptName, RptData) values ($1, $2, $3) "
                        "on conflict (ModuleId, RptName) do update set RptData = excluded.RptData"_qs,
                {s.moduleId, s.rptName, s.rptData});
        } else {
            // On a key the target already has, its template is left as it is and the source row is
            // dropped.
            target.exec(u"insert into M_Report (ModuleId, RptName, RptData) values ($1, $2, $3) "
                        "on conflict (ModuleId, RptName) do nothing"_qs,
                {s.moduleId, s.rptName, s.rptData});
        }
    }
    // The commit comes once, after every row, so the merge lands as a whole.
    tx.commit();
}

} // namespace tamsa::reports
