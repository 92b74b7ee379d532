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

TRespuesta IntegrarDocumento(TDocumentStore &store, const TPeticion &peticion,
                             const QByteArray &bytes, const TLogonSettings &logon)
{
    const TDocumentKey key = TDocumentKey::FromPeticion(peticion);
    if (bytes.isEmpty())
        return refused(QStringLiteral("El documento a integrar está vacío."));
    if (peticion.Usuario.isEmpty() || peticion.Clave.isEmpty())
        return refused(QStringLiteral("No se recibieron las credenciales de Windows del usuario."));
    try {
        TLogon::LogonUser(peticion.Usuario, logon.Domain, peticion.Clave, logon);
    } catch (const EOSError &e) {
        return refused(QStringLiteral("Credenciales de Windows rechazadas para %1: %2")
                           .arg(logon.PamUser(logon.Domain, peticion.Usuario), e.Message()));
    }
    const QString name = store.UploadName(key);
    if (name.isEmpty())
        return refused(QStringLiteral("No hay documento cargado para %1.").arg(key.Describe()));
    store.FileIntegration(key, name, bytes);
    return {0, QStringLiteral("Documento integrado: %1").arg(name)};
}
