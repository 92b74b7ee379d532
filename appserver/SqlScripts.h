#pragma once

// The schema and the demo data, compiled in from appserver/sql. Both are in the
// dialect the module's own statements use (see TStatementAdapter), statements
// separated by semicolons.

extern const char kSchemaSql[];
extern const char kSeedSql[];
