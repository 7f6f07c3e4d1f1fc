#pragma once
// The records schema, one numbered step at a time. A database records the steps it has taken
// (schema_migrations); start-up takes the missing ones in order, under a lock, so servers starting together
// on one PostgreSQL take each step once. A step, once released, is never edited: a change is a new step.

#include "app/records/Database.h"

namespace records {

// The newest step this program knows.
[[nodiscard]] int schemaVersion();
// Brings the database up to schemaVersion(). Throws DatabaseError when a step fails, or when the database
// is newer than this program (a server of an older release must not write to it).
void migrate(Database& db);

}  // namespace records
