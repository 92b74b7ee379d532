#include "THTTPrioClientObject.h"

#include "Exception.h"
#include "SafeFileName.h"
#include "SecureWipe.h"
#include "TDocumentRoute.h"

#include <QFile>
#include <QSaveFile>

THTTPrioClientObject::THTTPrioClientObject() = default;

THTTPrioClientObject::~THTTPrioClientObject()
{
    SecureWipe(m_peticion.Clave);
}

QByteArray THTTPrioClientObject::GetFileUploadByKey(const QString &key)
{
    return TDocumentRoute::ForKey(key)->Archivo(m_peticion);
}

QString THTTPrioClientObject::GetFileNameByKey(const QString &key)
{
    // Whatever the other side reports, the caller gets a bare name it can put in a folder.
    return SafeFileName(TDocumentRoute::ForKey(key)->Nombre(m_peticion));
}

void THTTPrioClientObject::ByteArrayToFile(const QByteArray &bytes, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, file.errorString()));
}

QByteArray THTTPrioClientObject::FileToByteArray(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el archivo %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void THTTPrioClientObject::LoadInIntegrationServer(const QByteArray &bytes, const QString &key)
{
    m_respuesta = TDocumentRoute::ForKey(key)->Integrar(m_peticion, bytes);
}

void THTTPrioClientObject::DeleteFileByKey(const QString &key)
{
    TDocumentRoute::ForKey(key)->Borrar(m_peticion);
}
