// Templates in M_Report: one row per template, listed per module, the bytes kept unchanged.
#pragma once

#include "connection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tamsa::reports {

struct ReportEntry
{
    int rptId = 0;
    QString rptName;
};

struct StoredReport
{
    int rptId = 0;
    QString moduleId;
    QString rptName;
    QByteArray rptData;
};

class ReportStore
{
public:
    explicit ReportStore(Connection &connection)
        : m_connection(connection)
    { }

    // In key order, without the template bytes.
    QList<ReportEntry> list(const QString &moduleId);
    std::optional<StoredReport> load(int rptId);
    bool nameExists(const QString &moduleId, const QString &name, int exceptRptId = 0);
    int insert(const QString &moduleId, const QString &name, const QByteArray &data);
    void update(int rptId, const QString &moduleId, const QString &name, const QByteArray &data);
    void rename(int rptId, const QString &name);
    void remove(int rptId);

private:
    Connection &m_connection;
};

// Merging templates copied from another account database, keyed by (module, name).
// TargetWins keeps the target's template of the same key (refresh from an upgrade source);
// SourceWins replaces it (copying system data into another account set). One transaction.
enum class MergeWinner { TargetWins, SourceWins };
void mergeTemplates(Connection &target, const QList<StoredReport> &source, MergeWinner winner);

} // namespace tamsa::reports
