#pragma once

// How the document client reaches the documents of a key (the address the
// caller gives): the document service over HTTP(S) when the key is a URL,
// the shared folder tree directly when it is a local or network path (the
// contingency route). Internal to the client.

#include "TRespuesta.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct TPeticion;

class TDocumentRoute
{
public:
    virtual ~TDocumentRoute();

    // Throws Exception for an empty key or a URL scheme other than http/https.
    static std::unique_ptr<TDocumentRoute> ForKey(const QString &key);

    // Empty when the request has no document.
    virtual QByteArray Download(const TPeticion &peticion) = 0;
    virtual QString FileName(const TPeticion &peticion) = 0;
    virtual TRespuesta Integrate(const TPeticion &peticion, const QByteArray &bytes) = 0;
    virtual void Remove(const TPeticion &peticion) = 0;
};
