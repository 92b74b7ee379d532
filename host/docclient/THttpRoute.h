#pragma once

// The document service reached over HTTP or HTTPS (protocol described at the
// top of docservice/TDocServer.cpp). Each call is one blocking request on its
// own connection: the calling (user-interface) thread waits in the socket
// calls and runs no event loop meanwhile, so no click or timer of the host can
// start anything else until the answer is in.
//
// HTTPS verifies the server's certificate and host name against the system's
// authorities plus, when ZELVANO_DOCSERVICE_CA_FILE names a PEM file, the
// authorities in it. Every request carries credentials as HTTP Basic
// authorisation: the filing the approver's Windows credentials, the others
// the host's service account (TServiceAccount). None goes over plain HTTP to
// a host other than loopback, unless it is the server that SINCIFRAR of
// Textos.ini names (TDocumentLimits). Redirects are not followed. The waits and the largest
// document taken are those of TDocumentLimits: a service that accepts the
// connection and never answers ends the call after the answer time-out, and
// a document above the limit is refused before the caller gets any of it.

#include "TDocumentLimits.h"
#include "TDocumentRoute.h"

#include <QUrl>

namespace httplib {
class Client;
class Result;
} // namespace httplib

class THttpRoute : public TDocumentRoute
{
public:
    THttpRoute(QUrl base, TDocumentLimits limits);

    QByteArray Download(const TPeticion &peticion) override;
    QString FileName(const TPeticion &peticion) override;
    TRespuesta Integrate(const TPeticion &peticion, const QByteArray &bytes) override;
    void Remove(const TPeticion &peticion) override;

private:
    std::unique_ptr<httplib::Client> Connect() const;
    std::string Target(const char *operation, const TPeticion &peticion) const;
    // The answer of a request that got one; throws the connection failure otherwise.
    void RequireAnswer(const httplib::Client &client, const httplib::Result &result) const;

    QUrl m_base;
    TDocumentLimits m_limits;
};
