// Building account databases from the SQL sources: the schema scripts in order, then optionally the demo data.
// Used by the release-data build, the tests' template databases and the benchmarks.
#pragma once

#include "connection.h"

#include <QString>
#include <QStringList>

namespace tamsa::db {

// The schema scripts of an account database, in the order they must run.
QStringList accountScripts(const QString &sourceDir);

// Runs every schema script on `connection`, which is open on an empty database, then loads the dictionary seed.
// Raises DbError on failure.
void buildAccountSchema(Connection &connection, const QString &sourceDir);

// One script under the scripts' batch rule (lines that are exactly "GO"), as RunSqlScript applies it, but raising
// the server's error instead of showing it: a build has no one to show it to.
void runAccountScript(Connection &connection, const QString &path);

// The dictionary seed: one JSON file per S_VTable entry, named after its key.
QStringList dictionaryFiles(const QString &sourceDir);
// Checks every seed file's form and inserts them all into S_VTable in one transaction; Fields gets the column list
// as versioned JSON. Raises DbError naming the file on failure.
void loadDictionary(Connection &connection, const QString &sourceDir);

// Adds the demo data set of the given scale to a freshly built account database. Raises DbError on failure.
void fillDemo(Connection &connection, const QString &sourceDir, int scale);

// Creates database `name` on the server `connection` is open on (not inside it) and builds it; with a scale
// above 0 the demo data follows. Leaves `connection` where it was.
void createAccountDatabase(Connection &connection, const QString &name, const QString &sourceDir, int demoScale = 0);

} // namespace tamsa::db
