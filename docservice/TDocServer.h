#pragma once

// The HTTP(S) server of the document service: routes the protocol described
// in TDocServer.cpp to the document store and the filing rules.

#include "TDocServerSettings.h"
#include "TDocumentStore.h"
#include "TLoginThrottle.h"
#include "TRequestLog.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class QJsonObject;
struct TPeticion;

class TDocServer
{
public:
    explicit TDocServer(TDocServerSettings settings);
    ~TDocServer();

    // Binds the listening socket; returns the service's URL ("http://127.0.0.1:PORT/").
    // Throws Exception when the certificate or the address cannot be used,
    // and for an address other than loopback without TLS.
    QString Bind();
    // Serves until Stop(); connections made after Bind() wait in the backlog.
    void Run();
    // Safe from any thread.
    void Stop();

private:
    using Operation = std::function<void(const TPeticion &, httplib::Response &, QJsonObject &)>;

    void Route();
    // Checks the request's credentials (401 without them or when the logon
    // refuses them), reads the Peticion, runs the operation under the store's
    // lock, answers bad parameters with 400 and failures with 500, and logs
    // the request.
    void Handle(const char *operation, const httplib::Request &request, httplib::Response &response,
                const Operation &run);
    // Why the request's credentials are refused, after the address's wait; empty when accepted.
    QString Authenticate(const httplib::Request &request, const TPeticion &peticion);

    TDocServerSettings m_settings;
    TDocumentStore m_store;
    TRequestLog m_log;
    TLoginThrottle m_throttle;
    std::mutex m_storeMutex;
    std::unique_ptr<httplib::Server> m_server;
};
