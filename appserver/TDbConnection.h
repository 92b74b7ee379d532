#pragma once

// One open database connection under a name of its own, closed and removed
// from Qt's connection list when the object goes. Every server instance and
// every number draw owns its connections this way, so instances never share
// one (a QSqlDatabase is bound to the thread that opened it).

#include "TDatabaseLocation.h"
#include "TDbDriver.h"
#include "VZelvanoServerExport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <map>
#include <memory>

class QSqlQuery;

class VZELVANOSERVER_EXPORT TDbConnection
{
public:
    enum OpenMode { ExistingOnly, CreateIfMissing };

    // Throws EDatabaseError (Spanish, with the driver's text, no password).
    TDbConnection(const TDatabaseLocation &location, OpenMode mode = ExistingOnly);
    ~TDbConnection();
    TDbConnection(const TDbConnection &) = delete;
    TDbConnection &operator=(const TDbConnection &) = delete;

    // Closes the connection and opens it again at the same location; queries
    // prepared on it must be gone first (those of prepared() go with it).
    // Throws EDatabaseError as the constructor does, and the connection then
    // stays closed.
    void reopen();
    // The statement prepared on this connection and kept for its next runs:
    // a decision writes with the same few texts every time, and preparing
    // them is much of their cost. nullptr, with the database's reason in
    // failure, when it refuses the text (nothing is kept then). Bind by
    // position: the values of an earlier run stay bound.
    QSqlQuery *prepared(const QString &text, QSqlError &failure);
    // After a failed call: the server is out of reach on this connection.
    bool lost() { return m_driver->connectionLost(m_db); }
    bool lockedByAnother() { return m_driver->lockedByAnother(m_db); }

    QSqlDatabase &db() { return m_db; }
    const TDbDriver &driver() const { return *m_driver; }
    const TDatabaseLocation &location() const { return m_location; }
    QString name() const { return m_name; }

private:
    TDatabaseLocation m_location;
    std::unique_ptr<TDbDriver> m_driver;
    QString m_name;
    QSqlDatabase m_db;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
};
