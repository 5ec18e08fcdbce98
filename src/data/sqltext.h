// The one place where names and values become SQL text. Values normally travel as bound
// parameters; these serve identifiers and the condition fragments operators build.
#pragma once

#include <QString>

namespace tamsa {

// A table, column or database name: ^[A-Za-z_][A-Za-z0-9_]{0,62}$.
bool isValidIdentifier(const QString &name);
// The name, validated and lower-cased (objects are created unquoted), as a quoted identifier.
// Throws DbError for an invalid name.
QString sqlIdentifier(const QString &name);
// A string literal with its quotes doubled (standard_conforming_strings is always on).
QString sqlLiteral(const QString &value);
// `text` with "\", "%" and "_" escaped for LIKE (its default escape character).
QString likeEscape(const QString &text);
// `text` as a LIKE pattern matching it anywhere, with "\", "%" and "_" taken literally.
QString likeContains(const QString &text);

// Empty when `name` may be used for a new account database, else the message for the operator.
QString checkDatabaseName(const QString &name);

} // namespace tamsa
