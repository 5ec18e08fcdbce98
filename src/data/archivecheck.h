// Whether a backup file is an account set of ours, judged from the file alone before anything of it
// reaches a server. Every entry of its table of contents (kind, schema and name) must be one the
// shipped empty account set DB.dat has too, and its S_Version must be one this release knows: the
// same major version, not newer. What the entries would run is not judged here; a restore takes
// the schema from DB.dat and only the rows from the backup (see RestoreDatabase).
#pragma once

#include <QString>

namespace tamsa {

// Empty when `file` holds an account set of ours by the measure of `reference` (DB.dat);
// otherwise why not, for the operator. `ourVersion` receives the reference's S_Version.
QString checkAccountArchive(const QString &file, const QString &reference, QString *ourVersion);

// Empty when `version` (S_Version.Version as text) is one `referenceVersion` accepts; else why not.
QString checkAccountVersion(const QString &version, const QString &referenceVersion);

} // namespace tamsa
