#pragma once

// Volume data for benchmarks: N requests of one company, each with its first
// workflow task, a responsible and an applicant with employee rows, and a
// registry entry for every other request. One transaction and prepared
// multi-row inserts: 100,000 requests load in seconds.

#include "VZelvanoServerExport.h"

struct TDatabaseLocation;

class VZELVANOSERVER_EXPORT TBulkGenerator
{
public:
    // Appends after the company's highest case number; returns the first new one.
    static int generate(const TDatabaseLocation &location, int requests, int company = 1);
};
