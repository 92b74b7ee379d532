#pragma once

// The module's fixed Windows paths, as the host's installation lays them out.
// Each is written here once; resolve it with ResolveWindowsPath (WinPath.h)
// before touching the file. The module creates none of their folders.

#include <QLatin1StringView>

// The folder the documents are downloaded into for viewing.
inline constexpr QLatin1StringView kIntegrationFolder("C:\\Integracion\\");
// The log of the last decision's outcome, opened in Notepad after it.
inline constexpr QLatin1StringView kMailLog("C:\\Velbor\\Vevi\\nm\\wrk\\MailLog.txt");
// The local settings file, read through TTextosIni.
inline constexpr QLatin1StringView kTextosIni("C:\\VELBOR\\Version\\Textos.ini");
