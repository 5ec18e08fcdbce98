/*
 * Builds one account database per process on the first call, from the SQL sources, and registers
 * an exit handler that drops it. scalar returns the first cell of a query as text.
 */
#include "accounttemplate.h"

#include "accountdb.h"
#include "sqltext.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace tamsa::test {

namespace {

// Stays empty until a template is built, and dropTemplate does nothing while it is empty.
QString g_template;

void dropTemplate()
{
    if (g_template.isEmpty())
        return;
    try {
        Connection admin;
        admin.open(testServer(), u"master"_qs);
        // PostgreSQL's "with (force)" drops the database even while connections to it remain.
        admin.execScript(u"drop database if exists "_qs + sqlIdentifier(g_template) + u" with (force)"_qs);
    } catch (const DbError &) {
        // The cluster goes with the test run anyway.
    }
}

} // namespace

QString accountTemplate()
{
    if (g_template.isEmpty()) {
        const QString name = uniqueName(u"tpl"_qs);
        Connection admin;
        admin.open(testServer(), u"master"_qs);
        db::createAccountDatabase(admin, name, QStringLiteral(TAMSA_DB_SOURCE_DIR));
        // Set only after creation succeeds, so a failed build is tried again on the next call and
        // registers no exit handler.
        g_template = name;
        std::atexit(dropTemplate);
    }
    return g_template;
}

QString scalar(Connection &connection, const QString &sql, const Params &params)
{
    const Result r = connection.exec(sql, params);
    return r.rowCount() > 0 ? r.text(0, 0) : QString();
}

} // namespace tamsa::test
