// Connection to the registered application server.

#include "SDCOMConnection.h"

#include "HostGlobals.h"
#include "ServerRegistry.h"
#include "TApplication.h"

namespace {

// The host's current company, the application's tag.
int currentCompany()
{
    return HasApplication() ? Application().Tag : 0;
}

} // namespace

TConnectionParams HostConnectionParams()
{
    const THostGlobals &g = Globals();
    TConnectionParams params;
    params.protocol = g.gStProtocolo;
    params.connectionAlias = g.gStAliasCnx;
    params.server = g.gStParSrv;
    params.user = g.gStParUsu;
    params.password = g.gStParPas;
    params.company = g.gStParEmp;
    params.companyCode = currentCompany();
    return params;
}

SDCOMConnection::SDCOMConnection(QObject *parent) : QObject(parent) {}

SDCOMConnection::~SDCOMConnection()
{
    Close();
}

void SDCOMConnection::Open()
{
    // An open connection keeps its server, so changed globals or another company take effect only
    // after Close.
    if (m_server)
        return;
    const TConnectionParams params = HostConnectionParams();
    emit Connecting();
    // If this throws, m_server stays null and a later Open tries again from the start.
    m_server = CreateRegisteredServer(m_serverGUID, m_serverName, params);
}

void SDCOMConnection::Close()
{
    if (!m_server)
        return;
    emit Disconnecting();
    m_server.reset();
    m_providerNames.reset();
}

IAppServer &SDCOMConnection::AppServer()
{
    Open();
    m_server->AS_SetCompany(currentCompany());
    return *m_server;
}

bool SDCOMConnection::OffersProvider(const QString &name)
{
    if (!m_providerNames)
        m_providerNames = AppServer().AS_GetProviderNames();
    return m_providerNames->contains(name, Qt::CaseInsensitive);
}
