#pragma once

// Registers the module's application server with the host's class registry,
// under the identities the module's connection names (kServerGUID and
// kServerName of ServerIdentity.h).
// Its factory opens the database that the host's load parameters name (see
// TDatabaseLocation). The host application calls this once at start-up.

#include "VZelvanoServerExport.h"

VZELVANOSERVER_EXPORT void RegisterVZelvanoServer();
