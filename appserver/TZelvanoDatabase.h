#pragma once

// Setting up a database for the server: the schema (every table dropped and
// created again) and the demo data, into the database that the host's
// connection parameters name. Used by zelvano-dbinit, the tests and the tools.

#include "VZelvanoServerExport.h"

#include <QString>

class TDbConnection;
struct TConnectionParams;
struct TDatabaseLocation;

class VZELVANOSERVER_EXPORT TZelvanoDatabase
{
public:
    // Creates the SQLite file when it does not exist. Throws EDatabaseError.
    static void createSchema(const TConnectionParams &params);
    static void createSchema(const TDatabaseLocation &location);
    static void loadSeed(const TConnectionParams &params);
    static void loadSeed(const TDatabaseLocation &location);
    // Gathers the planner's statistics of the schema's tables, and makes
    // their visibility maps, where the database plans by them (see
    // TDbDriver::plansNeedStatistics), so that its plans fit the rows
    // loaded. Throws EDatabaseError.
    static void analyze(const TConnectionParams &params);
    static void analyze(const TDatabaseLocation &location);

    // Runs a script of the module's dialect, statement by statement, in one
    // transaction; on the first failure it rolls back and throws.
    static void runScript(TDbConnection &connection, const QString &script);
};
