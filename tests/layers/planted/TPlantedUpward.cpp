// Planted in the data module's layer by check-includes.planted: two upward
// includes, one by name and one by a path, between includes it may make.
#include "DZelvano.h"
#include "UZelvano.h"
#include "../../../mail/DCorreos.h"
#include "SClientDataSet.h"
#include <QString>
