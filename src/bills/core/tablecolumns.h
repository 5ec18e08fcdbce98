// The columns of an account table and their base types as the server names them ("numeric(18,4)", "integer",
// "timestamp(0) without time zone", "citext"), read from the catalogue once per database and table. The engine
// writes a bill's rows through these names and checks its values against these types.
#pragma once

#include "connection.h"

#include <vector>

namespace tamsa::bills {

struct TableColumn
{
    QString name, type;
};

// `statements` counts the one catalogue read, when the table was not read before.
std::vector<TableColumn> tableColumns(Connection &c, const QString &table, int *statements);

} // namespace tamsa::bills
