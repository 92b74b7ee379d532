#pragma once

// Where the server's database is, read from the host's load parameters:
//   protocol empty or "SQLITE"  -> embedded SQLite; alias = the file (empty:
//                                  ~/.local/share/velbor/zelvano.db; a Windows
//                                  path is resolved with ResolveWindowsPath)
//   protocol "POSTGRESQL"/"PG"  -> PostgreSQL; alias = database name,
//                                  server = host or host:port, user, password;
//                                  TLS from ZELVANO_DB_SSLMODE (libpq's sslmode)
//                                  and ZELVANO_DB_SSLROOTCERT (the authorities)
// Any other protocol is refused with a Spanish message.

#include "TDbDriver.h"
#include "VZelvanoServerExport.h"

#include <QString>

struct TConnectionParams;

struct VZELVANOSERVER_EXPORT TDatabaseLocation
{
    TDbDriver::Kind kind = TDbDriver::Sqlite;
    QString file;       // SQLite
    QString host;       // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;   // never shown
    QString schema;     // PostgreSQL search path; empty: the user's default
    QString sslMode;    // PostgreSQL: libpq's sslmode; empty: libpq's default
    QString sslRootCert; // PostgreSQL: PEM file of trusted authorities; empty: libpq's default
    // SQLite: how long a write waits for another connection's write lock
    // before it fails as locked.
    int busyTimeoutMs = 10000;

    static TDatabaseLocation fromParams(const TConnectionParams &params);
    static TDatabaseLocation sqlite(const QString &file);
    static QString defaultSqliteFile();

    // Host parameters naming this location (the inverse of fromParams).
    TConnectionParams toParams() const;
    // For messages: the file, or user@host:port/database; no password.
    QString describe() const;
};
