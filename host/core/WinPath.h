#pragma once

// The fixed Windows paths of the module (FixedPaths.h: "C:\Integracion\", the mail log,
// Textos.ini) resolved on this machine. Each drive letter maps to a root
// folder; below it every component that exists is matched without regard to
// letter case, as Windows matches names, and the rest is kept as written.
//
// The root of drive X is, in this order: the one set by SetDriveRoot, the
// environment variable VELBOR_DRIVE_X, or the folder "drive_x" under the
// user's data folder (~/.local/share/velbor). Nothing here creates folders.

#include "VelborBaseExport.h"

#include <QChar>
#include <QString>

VELBORBASE_EXPORT void SetDriveRoot(QChar drive, const QString &root);
VELBORBASE_EXPORT QString DriveRoot(QChar drive);

// "C:\Velbor\Vevi\nm\wrk\MailLog.txt" -> "<root of C>/Velbor/vevi/NM/wrk/MailLog.txt"
// (with the cases found on disk). "." and ".." are resolved lexically and never
// climb above the drive's root. A path without a drive letter is returned with
// its separators turned into "/".
VELBORBASE_EXPORT QString ResolveWindowsPath(const QString &windowsPath);
