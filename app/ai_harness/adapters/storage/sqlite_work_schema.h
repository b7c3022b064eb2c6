#pragma once

#include <span>

// One statement of the agent store's schema, named after the table, index or trigger it makes.
struct SqliteWorkSchemaStatement {
    const char* name;
    const char* sql;
};

// The store's file format at its current version: every table, index and trigger, in the
// order a new file creates them ("metadata" first, each index and trigger after its table,
// "work_turn_item" before "work_capability_call" so that deleting a turn drops its calls
// before the items they point at).
std::span<const SqliteWorkSchemaStatement> sqliteWorkSchemaStatements();

// The statement that makes the named object; throws StateError for an unknown name.
const char* sqliteWorkSchemaStatement(const char* name);

constexpr int kSqliteWorkSchemaVersion = 53;
