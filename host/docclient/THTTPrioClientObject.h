#pragma once

// The client of the document service, as the host's data-access package
// offers it: the caller creates one per action, fills its Peticion and calls
// the operations below with the key, the address of the documents:
//   - an "http://" or "https://" URL: the document service (THttpRoute);
//   - a local or network path, Windows form allowed ("C:\Docs\",
//     resolved by ResolveWindowsPath): the folder tree itself (TFolderRoute).
// Every call is synchronous. Failures (no connection, HTTP or service errors,
// unreadable or unwritable files) throw exceptions with Spanish messages that
// keep the service's own text; only the filing's refusal comes back as a
// value, in Respuesta. The password in Peticion is never logged and is wiped
// when the client is destroyed.

#include "TPeticion.h"
#include "TRespuesta.h"
#include "VelborDocClientExport.h"

#include <QByteArray>
#include <QString>

class VELBORDOCCLIENT_EXPORT THTTPrioClientObject
{
public:
    THTTPrioClientObject();
    ~THTTPrioClientObject();
    THTTPrioClientObject(const THTTPrioClientObject &) = delete;
    THTTPrioClientObject &operator=(const THTTPrioClientObject &) = delete;

    TPeticion &Peticion() noexcept { return m_peticion; }
    const TPeticion &Peticion() const noexcept { return m_peticion; }
    TRespuesta &Respuesta() noexcept { return m_respuesta; }
    const TRespuesta &Respuesta() const noexcept { return m_respuesta; }

    // The bytes of the document that Peticion names; empty when it has none.
    QByteArray GetFileUploadByKey(const QString &key);
    // That document's file name reduced by SafeFileName; empty when it has none
    // (or when nothing usable is left of it).
    QString GetFileNameByKey(const QString &key);
    // Writes bytes to a local path whose folder must exist (none is created;
    // EInOutError otherwise). The file is replaced whole or left as it was;
    // whatever stood under its name (a symbolic link included) is replaced,
    // never written through, and a folder under it is refused.
    void ByteArrayToFile(const QByteArray &bytes, const QString &path);
    // The whole content of a local file; EInOutError when it cannot be read
    // or is not a regular file (a symbolic link is not followed).
    QByteArray FileToByteArray(const QString &path);
    // Files bytes as the document of Peticion under its Windows credentials
    // (Usuario, Clave); the outcome is left in Respuesta.
    void LoadInIntegrationServer(const QByteArray &bytes, const QString &key);
    // Removes the uploaded document of Peticion; nothing to remove is no error.
    void DeleteFileByKey(const QString &key);

private:
    TPeticion m_peticion;
    TRespuesta m_respuesta;
};
