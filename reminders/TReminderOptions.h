#pragma once

// The command line of zelvano-recordatorios. The database is named as
// zelvano-dbinit names it, and found as the host finds it from its load
// parameters (TDatabaseLocation): no option is the user's default SQLite
// file; the PostgreSQL password comes from the environment
// (ZELVANO_DB_PASSWORD), never from the command line, where other users could
// read it.

#include "TDatabaseLocation.h"

#include <QStringList>
#include <optional>

struct TReminderOptions
{
    TDatabaseLocation location;
    std::optional<qint16> company;   // none: every company
    bool dryRun = false;
    bool help = false;

    static const char *Usage();
    // Throws Exception saying what is wrong.
    static TReminderOptions Parse(const QStringList &arguments);
};
