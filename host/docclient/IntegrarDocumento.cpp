#include "IntegrarDocumento.h"

#include "Exception.h"
#include "TDocumentStore.h"
#include "TLogon.h"
#include "TPeticion.h"

namespace {

TRespuesta refused(QString reason)
{
    return {1, std::move(reason)};
}

} // namespace

QString CredentialsRefusal(const TPeticion &peticion, const TLogonSettings &logon)
{
    if (peticion.Usuario.isEmpty() || peticion.Clave.isEmpty())
        return QStringLiteral("No se recibieron las credenciales de Windows del usuario.");
    try {
        TLogon::LogonUser(peticion.Usuario, logon.Domain, peticion.Clave, logon);
    } catch (const EOSError &e) {
        // Only EOSError becomes a refusal text; other exceptions pass through to the caller.
        return QStringLiteral("Credenciales de Windows rechazadas para %1: %2")
            .arg(logon.PamUser(logon.Domain, peticion.Usuario), e.Message());
    }
    return {};
}

TRespuesta FileDocument(TDocumentStore &store, const TPeticion &peticion, const QByteArray &bytes)
{
    const TDocumentKey key = TDocumentKey::FromPeticion(peticion);
    if (bytes.isEmpty())
        return refused(QStringLiteral("El documento a integrar está vacío."));
    const QString name = store.UploadName(key);
    if (name.isEmpty())
        return refused(QStringLiteral("No hay documento cargado para %1.").arg(key.Describe()));
    store.FileIntegration(key, name, bytes);
    return {0, QStringLiteral("Documento integrado: %1").arg(name)};
}

TRespuesta IntegrarDocumento(TDocumentStore &store, const TPeticion &peticion,
                             const QByteArray &bytes, const TLogonSettings &logon)
{
    TDocumentKey::FromPeticion(peticion);
    // An empty document is refused before any logon is tried.
    if (!bytes.isEmpty()) {
        const QString refusal = CredentialsRefusal(peticion, logon);
        if (!refusal.isEmpty())
            return refused(refusal);
    }
    return FileDocument(store, peticion, bytes);
}
