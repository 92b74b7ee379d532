#pragma once

// The database of a reminders run: one connection of its own to the
// application server's database, on which the run's statements are written
// in the module's dialect and their values named after their markers.

#include "TDbConnection.h"

#include <QList>
#include <QString>
#include <QVariantMap>

struct TDatabaseLocation;

class TReminderDatabase
{
public:
    // Throws EDatabaseError when the database cannot be opened.
    explicit TReminderDatabase(const TDatabaseLocation &location);

    // The rows of a query, each a map from the upper-case column name to its
    // value (naive date-times for date-time columns). values holds one value
    // per marker name. Throws EDatabaseError with the database's text.
    QList<QVariantMap> Select(const QString &text, const QVariantMap &values);
    // Runs a statement; the number of rows it changed.
    int Execute(const QString &text, const QVariantMap &values);

    const TDatabaseLocation &Location() const { return m_connection.location(); }

    // A transaction that commits only when told and rolls back on every
    // other path.
    class TTransaction
    {
    public:
        explicit TTransaction(TReminderDatabase &database);
        ~TTransaction();
        TTransaction(const TTransaction &) = delete;
        TTransaction &operator=(const TTransaction &) = delete;
        void Commit();

    private:
        TReminderDatabase &m_database;
        bool m_open = true;
    };

private:
    QSqlQuery run(const QString &text, const QVariantMap &values);

    TDbConnection m_connection;
};
