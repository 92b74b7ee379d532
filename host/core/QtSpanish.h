#pragma once

#include "VelborBaseExport.h"

#include <QCommandLineOption>

class QCoreApplication;

// Qt's own texts in Spanish, the language of every program of the system:
// the standard buttons and dialogs, and the --help of the command line
// (usage, options, Qt's own options). They come from Qt's translations
// (Debian's qt6-translations-l10n); without them the program says so on
// standard error and Qt's texts stay in English.
VELBORBASE_EXPORT void InstallQtSpanish(QCoreApplication &application);

// -h, --help with its text in Spanish, which Qt's translations leave out of
// QCommandLineParser::addHelpOption's; a program that adds it shows its help
// when it is set (QCommandLineParser::showHelp).
VELBORBASE_EXPORT QCommandLineOption HelpOption();
