#include "THTTPrioClientObject.h"

#include "SafeFileName.h"
#include "SecureWipe.h"
#include "TDocumentRoute.h"
#include "TFolderFile.h"


THTTPrioClientObject::THTTPrioClientObject() = default;

THTTPrioClientObject::~THTTPrioClientObject()
{
    SecureWipe(m_peticion.Clave);
}

QByteArray THTTPrioClientObject::GetFileUploadByKey(const QString &key)
{
    return TDocumentRoute::ForKey(key)->Download(m_peticion);
}

QString THTTPrioClientObject::GetFileNameByKey(const QString &key)
{
    // Whatever the other side reports, the caller gets a bare name it can put in a folder.
    return SafeFileName(TDocumentRoute::ForKey(key)->FileName(m_peticion));
}

void THTTPrioClientObject::ByteArrayToFile(const QByteArray &bytes, const QString &path)
{
    TFolderFile::WriteWhole(path, bytes);
}

QByteArray THTTPrioClientObject::FileToByteArray(const QString &path)
{
    return TFolderFile::ReadWhole(path);
}

void THTTPrioClientObject::LoadInIntegrationServer(const QByteArray &bytes, const QString &key)
{
    m_respuesta = TDocumentRoute::ForKey(key)->Integrate(m_peticion, bytes);
}

void THTTPrioClientObject::DeleteFileByKey(const QString &key)
{
    TDocumentRoute::ForKey(key)->Remove(m_peticion);
}
