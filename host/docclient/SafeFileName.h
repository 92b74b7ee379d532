#pragma once

// File names that come from outside (a service's answer, an upload) reduced
// to a bare name that can only name a file directly inside a chosen folder.

#include "VelborDocStoreExport.h"

#include <QString>

// The part after the last "/" or "\" (and after a drive "X:"), control
// characters removed, surrounding blanks trimmed. Empty when nothing usable
// is left: "", "." and ".." give an empty text.
VELBORDOCSTORE_EXPORT QString SafeFileName(const QString &name);
