// One account database per test binary, built from the SQL sources, which every test copies.
#pragma once

#include "pgtest.h"

#include <QString>

namespace tamsa::test {

// The template's name; built on first use, dropped when the binary ends.
QString accountTemplate();

// Runs `sql` and returns the first column of the first row as text ("" when no row).
QString scalar(Connection &connection, const QString &sql, const Params &params = {});

} // namespace tamsa::test
