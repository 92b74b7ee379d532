#pragma once

// The connection to the module's application server. The server is found in
// the class registry by ServerGUID (or ServerName) and created with the host's
// connection globals as they stand when the connection opens. The current
// company (the application's tag) goes to the server with every call, so
// that a change of company in the host holds from the next call on without
// reconnecting. The login password travels only to the server's factory.

#include "IAppServer.h"
#include "ServerRegistry.h"
#include "VelborDataExport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What a connection opens with: the host's connection globals as they stand
// and the current company.
VELBORDATA_EXPORT TConnectionParams HostConnectionParams();

class VELBORDATA_EXPORT SDCOMConnection : public QObject
{
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject *parent = nullptr);
    ~SDCOMConnection() override;

    const QString &ServerGUID() const { return m_serverGUID; }
    void setServerGUID(const QString &guid) { m_serverGUID = guid; }
    const QString &ServerName() const { return m_serverName; }
    void setServerName(const QString &name) { m_serverName = name; }

    bool Connected() const { return bool(m_server); }
    // Throws EDatabaseError when no server is registered under the identity.
    void Open();
    // Data sets on this connection close first (Disconnecting).
    void Close();

    // The server's dispatch interface, told the current company; connects on
    // first use. Fetch it for each call.
    IAppServer &AppServer();

    // Whether the server offers the provider (case aside). The names are
    // asked once per server the connection opens.
    bool OffersProvider(const QString &name);

signals:
    void Connecting();
    void Disconnecting();

private:
    QString m_serverGUID;
    QString m_serverName;
    std::unique_ptr<IAppServer> m_server;
    std::optional<QStringList> m_providerNames;   // of m_server, once asked
};
