#pragma once

// What the demo host runs with: the module's path, the nine load parameters
// (from a settings file, then the command line), the login when it is given
// on the command line, and the script of the scripted mode.
//
// Settings file (INI), every key optional:
//   [carga]  protocolo, alias, servidor, usuario, clave, empresa, filtro, version
//   [modulo] ruta
// The password comes only from the file or the environment variable
// ZELVANO_HOST_CLAVE, never from the command line, where other users could read it.

#include "TModuleLibrary.h"

#include <QString>
#include <QStringList>
#include <optional>

struct THostOptions
{
    QString modulePath;
    TLoadTexts load;
    // Empty: the load parameter 7 is the login company.
    QString company;
    std::optional<QString> loginUser;
    int loginCompany = 0;
    QString scriptPath;

    // Throws Exception with what is wrong; prints the usage for --help.
    static THostOptions Parse(const QStringList &arguments);
};
