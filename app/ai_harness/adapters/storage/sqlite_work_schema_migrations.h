#pragma once

#include <QtGlobal>

class SqliteConnection;

// Brings an agent store file to the current schema. Runs on the database's worker, on
// an open connection whose foreign keys are already on.
class SqliteWorkSchemaMigrations {
public:
    // Reads the user version and, unless it is current, creates the schema (version 0) or
    // upgrades it in one exclusive transaction that ends by setting the current version. A
    // failure rolls everything back: the file is left exactly as it was. A file written
    // by a newer app is refused untouched (StateError), never rewritten.
    static void prepare(SqliteConnection& connection);

    // The upgrade from `oldVersion` to `newVersion`, inside the caller's transaction.
    static void upgrade(SqliteConnection& connection, qint64 oldVersion, qint64 newVersion);

    // The schema of a new file, inside the caller's transaction.
    static void createSchema(SqliteConnection& connection);

private:
    static void updateVersion(SqliteConnection& connection, bool backfillReadFloor);
};
