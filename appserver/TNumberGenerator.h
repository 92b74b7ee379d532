#pragma once

// GenerarRMT's numbers: the next consecutive value of a column of a table for
// a company, kept in GN_CONSE. The first number for a key follows the current
// maximum of the column. A number is drawn with one atomic upsert on a
// connection of its own in autocommit, so it is handed out once even to
// concurrent clients, and an enclosing decision transaction neither holds the
// store's lock nor gives the number back when it rolls back.

#include "TStatementAdapter.h"

#include <QHash>
#include <QString>
#include <memory>

class TDbConnection;
class TTableCatalog;

class TNumberGenerator
{
public:
    TNumberGenerator(TDbConnection &main, TTableCatalog &catalog);
    ~TNumberGenerator();

    // Throws EDatabaseError for an unknown table or column, or a database failure.
    int next(int company, const QString &table, const QString &column);

    // After a failed draw: its own connection found the server gone; it is
    // dropped and opened again at the next draw.
    bool connectionLost() const;
    bool lockedByAnother() const;
    void forgetConnection();

private:
    TDbConnection &drawConnection();
    // The draw's statement for a table and column of the catalog, adapted once.
    const TAdaptedStatement &drawStatement(const QString &table, const QString &column);

    TDbConnection &m_main;
    TTableCatalog &m_catalog;
    std::unique_ptr<TDbConnection> m_own;   // opened at the first draw
    QHash<QString, TAdaptedStatement> m_statements;   // by "TABLE.column"
};
