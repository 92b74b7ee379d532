#pragma once

// The real columns of the database's tables, read from its catalog once per
// table and connection. Every table or column name that the server puts into
// a statement text is one this catalog returned, never the caller's spelling.

#include "TDbDriver.h"

#include <QHash>
#include <QString>

class TDbConnection;

class TTableCatalog
{
public:
    explicit TTableCatalog(TDbConnection &connection);

    // Throws EDatabaseError when the table does not exist.
    const QList<TTableColumn> &columns(const QString &table);
    // The verified name of the table (upper case, unquoted).
    QString tableName(const QString &table);
    // Throws EDatabaseError when the column is not in the table.
    const TTableColumn &column(const QString &table, const QString &column);

private:
    struct TTable
    {
        QString name;
        QList<TTableColumn> columns;
    };
    const TTable &table(const QString &name);

    TDbConnection &m_connection;
    QHash<QString, TTable> m_tables;   // by upper-case name
};
