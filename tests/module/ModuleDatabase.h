#pragma once

// A seeded SQLite database for the module's load tests: the approval form
// opens its data sets while it is created, so a load needs a real server.
// Registers the application server in this process, as the host does.

#include "TDatabaseLocation.h"
#include "TZelvanoDatabase.h"
#include "VZelvanoServer.h"

#include <QTemporaryDir>
#include <string>

class ModuleDatabase
{
public:
    ModuleDatabase()
    {
        const TDatabaseLocation location = TDatabaseLocation::sqlite(path());
        TZelvanoDatabase::createSchema(location);
        TZelvanoDatabase::loadSeed(location);
        RegisterVZelvanoServer();
    }

    QString path() const { return m_dir.filePath(QStringLiteral("zelvano.db")); }
    std::u16string path16() const { return path().toStdU16String(); }

private:
    QTemporaryDir m_dir;
};
