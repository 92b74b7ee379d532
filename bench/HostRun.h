#pragma once

// The whole host as an approver starts it: the demo host zelvano-host, in
// its scripted mode on the offscreen display, loads the module on database
// and shows the request list (load, view grid). The wall time from starting
// the process to the host's report that the grid is shown.

#include "BenchDatabase.h"

#include <QString>

double hostLoadMs(const QString &hostProgram, const TBenchDatabase &database);
