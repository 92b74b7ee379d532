#pragma once

// The contingency route: the documents read and written directly in a folder
// tree laid out as the document service's store (TDocumentStore), with the
// filed copies in its "integracion" folder. Filing follows the service's
// rules, the domain logon included, so a share does not file documents the
// service would refuse. A document above the limit is refused unread.

#include "TDocumentLimits.h"
#include "TDocumentRoute.h"
#include "TDocumentStore.h"

class TFolderRoute : public TDocumentRoute
{
public:
    TFolderRoute(const QString &root, TDocumentLimits limits);

    QByteArray Download(const TPeticion &peticion) override;
    QString FileName(const TPeticion &peticion) override;
    TRespuesta Integrate(const TPeticion &peticion, const QByteArray &bytes) override;
    void Remove(const TPeticion &peticion) override;

private:
    // An unreachable share must not read as "no document": fail instead.
    void RequireRoot() const;

    QString m_root;
    TDocumentStore m_store;
    TDocumentLimits m_limits;
};
