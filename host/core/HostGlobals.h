#pragma once

// The connection and login globals of the host framework. The host and every
// module it loads share one instance through this library.

#include "VelborBaseExport.h"
#include "WideText.h"

#include <QString>
#include <QStringList>
#include <memory>

struct VELBORBASE_EXPORT THostGlobals
{
    // Load parameters 2 to 7.
    QString gStProtocolo;
    QString gStAliasCnx;
    QString gStParSrv;
    QString gStParUsu;
    QString gStParPas;
    QString gStParEmp;

    // The host's filter parameter, reduced at load to its condition clause,
    // and the list of its items (replaced by every parse).
    QString gStParHpv;
    std::unique_ptr<QStringList> gSlParams;

    // Server identities, written at load.
    QString gStServerGUID;
    QString gStServerName;
    QString gStServerGUIDNet;
    QString gStServerNameNet;
    QString gStPublicKeyToken;

    QString gStVersionCliente;
    QString gStFechaCliente;

    // Program code of the module in front (a wide text, as the host keeps it).
    WideString gStNombProg;

    // Login code of the current user; the host writes it, modules only read it.
    QString gStCodiUsua;
};

VELBORBASE_EXPORT THostGlobals &Globals();
