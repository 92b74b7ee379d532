#pragma once

// The databases the request bench reads: the demo data and N generated
// requests (zelvano-dbinit --seed --bulk N), on SQLite and on PostgreSQL.
// Each is built once and kept for the next run: a SQLite file per N in the
// cache folder, a PostgreSQL database per N (zelvano_bench_N, created when
// missing; ZELVANO_PG_DATABASE instead when it is set). Each carries a stamp
// of the programs that built it (zelvano-dbinit and the application server's
// library, where the tables are made and loaded) and is built again when
// either has changed since. A PostgreSQL database that zelvano-dbinit leaves
// without planner statistics is analyzed once built, as autovacuum would
// within a minute of the load (without them the request query joins by
// nested loops over every row, and a run at 100000 requests takes hours);
// the database's note says so.

#include "TDatabaseLocation.h"

#include <QString>

struct TBenchDatabase
{
    QString title;   // "SQLite", "PostgreSQL"
    int requests = 0;
    TDatabaseLocation location;
    QString note;    // what the bench did to it beyond zelvano-dbinit
};

class TDatabaseCache
{
public:
    TDatabaseCache(QString folder, QString dbinitProgram, QString serverLibrary);

    TBenchDatabase sqlite(int requests) const;
    // The server from ZELVANO_PG_HOST, ZELVANO_PG_PORT, ZELVANO_PG_USER and
    // ZELVANO_PG_PASSWORD; its role may create databases, unless
    // ZELVANO_PG_DATABASE names the one to use.
    static bool postgresConfigured();
    TBenchDatabase postgres(int requests) const;

    // Bytes that the tables take in a SQLite file (pages, indexes left out),
    // per request.
    static double requestBytesInFile(const QString &file);

private:
    QString stamp(int requests) const;
    void build(const TDatabaseLocation &location, int requests) const;

    QString m_folder;
    QString m_dbinit;
    QByteArray m_programsHash;
};
