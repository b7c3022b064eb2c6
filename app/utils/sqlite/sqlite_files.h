#pragma once

#include <QString>
#include <QStringList>

class SqliteConnection;

// File-level helpers shared by the database owners.

// The database file and its side files, in the order they are handled:
// path, path-wal, path-shm, path-journal.
QStringList sqliteFileSet(const QString& path);

// Moves a damaged database and its side files aside: each existing file is renamed to
// its own name followed by ".corrupt." and the given time in milliseconds, in the same
// folder. Nothing is deleted. Returns the new names; throws SqliteException when an
// existing file cannot be renamed (the damaged file must not be opened again).
QStringList quarantineSqliteFiles(const QString& path, qint64 timestampMs);

// "PRAGMA quick_check(1)": true only for exactly one row whose value is "ok".
bool sqliteQuickCheckPasses(SqliteConnection& connection);
