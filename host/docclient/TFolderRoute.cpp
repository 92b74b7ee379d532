#include "TFolderRoute.h"

#include "Exception.h"
#include "IntegrarDocumento.h"
#include "TPeticion.h"

#include <QFileInfo>

TFolderRoute::TFolderRoute(const QString &root, TDocumentLimits limits)
    : m_root(root), m_store(TDocumentStore::ForFolder(root)), m_limits(limits)
{
}

void TFolderRoute::RequireRoot() const
{
    // Without this check an unmounted share would list as empty. A plain file under that name
    // fails here too.
    if (!QFileInfo(m_root).isDir())
        throw EInOutError(QStringLiteral("No se encuentra la carpeta de documentos %1.").arg(m_root));
}

QByteArray TFolderRoute::Download(const TPeticion &peticion)
{
    RequireRoot();
    return m_store.UploadBytes(TDocumentKey::FromPeticion(peticion), m_limits.MaxBytes);
}

QString TFolderRoute::FileName(const TPeticion &peticion)
{
    RequireRoot();
    return m_store.UploadName(TDocumentKey::FromPeticion(peticion));
}

TRespuesta TFolderRoute::Integrate(const TPeticion &peticion, const QByteArray &bytes)
{
    RequireRoot();
    return IntegrarDocumento(m_store, peticion, bytes, TLogonSettings::FromEnvironment());
}

void TFolderRoute::Remove(const TPeticion &peticion)
{
    RequireRoot();
    m_store.RemoveUpload(TDocumentKey::FromPeticion(peticion));
}
