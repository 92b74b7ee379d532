#pragma once

// File names that come from outside (a service's answer, an upload) reduced
// to a bare name that can only name a file directly inside a chosen folder.

#include "VelborDocStoreExport.h"

#include <QString>

// The part after the last "/" or "\" (and after a drive "X:"), control
// characters removed, surrounding blanks trimmed. Empty when nothing usable
// is left: "", "." and ".." give an empty text, and so does a name of the
// kind files are written under before they are whole (TFolderFile).
VELBORDOCSTORE_EXPORT QString SafeFileName(const QString &name);
