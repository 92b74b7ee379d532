#pragma once

// The class registry through which SDCOMConnection finds its application
// server, as the system's object registry maps a class id and program id to
// the server that implements them. A server registers its factory once at
// start-up (the host application does so for the servers it ships with).

#include "IAppServer.h"
#include "VelborAppServerExport.h"

#include <QString>
#include <functional>
#include <memory>

// What a server needs to reach its database: the host's load parameters, as
// the framework globals hold them when the connection opens, and the current
// company, the application's tag then (each call then sends its own, see
// IAppServer::AS_SetCompany).
struct TConnectionParams
{
    QString protocol;    // gStProtocolo
    QString connectionAlias; // gStAliasCnx
    QString server;      // gStParSrv
    QString user;        // gStParUsu
    QString password;    // gStParPas; never logged or shown
    QString company;     // gStParEmp
    int companyCode = 0;     // Application.Tag: the company per-company reads start restricted to
};

using TServerFactory = std::function<std::unique_ptr<IAppServer>(const TConnectionParams &params)>;

// Registers (or replaces) the server known by classId and progId.
VELBORAPPSERVER_EXPORT void RegisterServerClass(const QString &classId, const QString &progId,
                                                TServerFactory factory);
VELBORAPPSERVER_EXPORT void UnregisterServerClass(const QString &classId);

// Creates a new instance of the server registered under classId (or, when no
// class id matches, under progId). Throws EDatabaseError when none is.
VELBORAPPSERVER_EXPORT std::unique_ptr<IAppServer> CreateRegisteredServer(const QString &classId,
                                                                          const QString &progId,
                                                                          const TConnectionParams &params);
