#pragma once

// The real application server on a real database for the data-access tests:
// a fresh SQLite file, or the PostgreSQL server of the test run when the test
// is started with ZELVANO_DATA_DATABASE=postgres. Each fixture loads the
// schema and the demo data again, so every test function starts from them.

#include "IAppServer.h"
#include "ServerRegistry.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class SDCOMConnection;

class ServerFixture
{
public:
    ServerFixture();
    ~ServerFixture();

    static bool onPostgres();
    // Loads schema and demo data, registers the server and points the host's
    // connection globals at the database. Fails the test when it cannot.
    void reset();
    // Connections opened from now on get their server from factory (until
    // the next reset), on the database that reset() prepared.
    void useServer(TServerFactory factory) const;

    // A connection of its own (a separate server instance, as another user has).
    std::unique_ptr<SDCOMConnection> connect() const;
    // Runs a statement through the server's EjecutarSQL; throws on failure.
    void exec(SDCOMConnection &connection, const QString &sql, const QVariantList &values = {}) const;
    // The rows of a query through the server's scratch provider, each as a
    // map from upper-case column name to value; row() the first, or none.
    QList<QVariantMap> rows(SDCOMConnection &connection, const QString &sql) const;
    QVariantMap row(SDCOMConnection &connection, const QString &sql) const;

    // Company 2 numbering as company 1 does: a pending request 1001 of type 700
    // for applicant 1032456789, with company 2's own responsible 71234567
    // (user HZUNIGA), flow 9 and approval record 5, and company 2's rows for
    // employees 1032456789 and 79845123 (company 1's responsible of 1001).
    void addCompanySharingNumbers(SDCOMConnection &connection) const;

private:
    QTemporaryDir m_dir;
};
