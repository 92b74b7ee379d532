#pragma once

// One open database connection under a name of its own, closed and removed
// from Qt's connection list when the object goes. Every server instance and
// every number draw owns its connections this way, so instances never share
// one (a QSqlDatabase is bound to the thread that opened it).

#include "TDatabaseLocation.h"
#include "TDbDriver.h"
#include "VZelvanoServerExport.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

class VZELVANOSERVER_EXPORT TDbConnection
{
public:
    enum OpenMode { ExistingOnly, CreateIfMissing };

    // Throws EDatabaseError (Spanish, with the driver's text, no password).
    TDbConnection(const TDatabaseLocation &location, OpenMode mode = ExistingOnly);
    ~TDbConnection();
    TDbConnection(const TDbConnection &) = delete;
    TDbConnection &operator=(const TDbConnection &) = delete;

    QSqlDatabase &db() { return m_db; }
    const TDbDriver &driver() const { return *m_driver; }
    const TDatabaseLocation &location() const { return m_location; }
    QString name() const { return m_name; }

private:
    TDatabaseLocation m_location;
    std::unique_ptr<TDbDriver> m_driver;
    QString m_name;
    QSqlDatabase m_db;
};
