#pragma once

// The load and unload sequence of the module: the load parameters copied into
// the framework globals, the three objects created in their order, and the
// resize calls passed to the approval form. ModuleEntry.h is its face towards
// the export layer.
//
// Calls outside the host's sequence reach nothing released: the unload clears
// every reference it releases (gFrmPrograma included), resize calls without
// an approval form do nothing, a second unload finds nothing to release, and
// a second load before the unload creates and writes nothing and answers the
// handle of the approval form already there (0 when that form failed).

#include <QString>

class TfrmFormaMaestro;

// The approval form as the master form; set by CrearFormas, cleared by the unload.
extern TfrmFormaMaestro *gFrmPrograma;

// Creates DtmZelvano, FrmZelvano and FrmUsuario, in this order, owned by the
// application object, and sets gFrmPrograma. Each reference is set before
// its object's creation handler runs. An error in a creation handler is
// shown and the creation goes on; an error while an object is built leaves
// its reference null and propagates, objects created before it stay.
void CrearFormas();

// True from a load until the unload has released every object.
bool ModuleLoaded();
