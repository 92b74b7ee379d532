/*
 * Builds the one shared THostGlobals on the first Globals() call.
 */
#include "HostGlobals.h"

#include <QGlobalStatic>

Q_GLOBAL_STATIC(THostGlobals, hostGlobals)

THostGlobals &Globals()
{
    return *hostGlobals();
}
