#pragma once

// The PostgreSQL server a test or a bench was given: the fixture's cluster
// (tests/services) or the bench's own, named by ZELVANO_PG_HOST, _PORT,
// _DATABASE, _USER and _PASSWORD.

#include "TDatabaseLocation.h"
#include "TDbDriver.h"

#include <QtGlobal>

inline TDatabaseLocation TestPostgresLocation()
{
    TDatabaseLocation location;
    location.kind = TDbDriver::Postgres;
    location.host = qEnvironmentVariable("ZELVANO_PG_HOST");
    location.port = qEnvironmentVariableIntValue("ZELVANO_PG_PORT");
    location.database = qEnvironmentVariable("ZELVANO_PG_DATABASE");
    location.user = qEnvironmentVariable("ZELVANO_PG_USER");
    location.password = qEnvironmentVariable("ZELVANO_PG_PASSWORD");
    return location;
}
