#pragma once

// The whole host as an approver starts it: the demo host zelvano-host, in
// its scripted mode on the offscreen display, loads the module on database
// and shows the request list (load, view grid). The wall time from starting
// the process to the host's report that the grid is shown; shown, when given,
// is called at that report, before the host unloads the module and ends.

#include "BenchDatabase.h"

#include <QString>
#include <functional>

double hostLoadMs(const QString &hostProgram, const TBenchDatabase &database,
                  const std::function<void()> &shown = {});
