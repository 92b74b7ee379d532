#pragma once

// Registers the module's application server with the host's class registry,
// under the identities the module's connection names:
//   class id "{5CD47C8C-FB6B-4F58-9498-BC0B13494370}", prog id "VZelvano.VZelvanoDmr".
// Its factory opens the database that the host's load parameters name (see
// TDatabaseLocation). The host application calls this once at start-up.

#include "VZelvanoServerExport.h"

VZELVANOSERVER_EXPORT void RegisterVZelvanoServer();
