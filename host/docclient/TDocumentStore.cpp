/*
 * Maps a document key to one folder under the uploads root and one under the integration root, and
 * stores a single document in each. Both writers go through writeDocument and the upload readers
 * through documentIn, so the file name on disk is the only record of a document's name. The object
 * holds just the two root paths: each call looks at the disk again and sees what another process
 * has changed.
 */
#include "TDocumentStore.h"

#include "Exception.h"
#include "SafeFileName.h"
#include "TFolderFile.h"

#include <QDir>
#include <QFile>

namespace {

// The document of a folder: its first regular file by name.
QString documentIn(const QString &folder)
{
    // A folder that does not exist lists as empty, so it reads as "no document" without an error.
    // The name order keeps the choice stable while two files stand side by side.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return files.isEmpty() ? QString() : files.first();
}

void writeDocument(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString safe = SafeFileName(name);
    if (safe.isEmpty())
        throw Exception(QStringLiteral("Nombre de archivo no válido: \"%1\".").arg(name));
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1.").arg(folder));
    // The new file is written before the others are removed, so a failed write leaves the previous
    // document in place.
    TFolderFile::WriteWhole(folder + QLatin1Char('/') + safe, bytes);
    for (const QString &other : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (other != safe)
            QFile::remove(folder + QLatin1Char('/') + other);
}

} // namespace

TDocumentStore::TDocumentStore(QString uploadsRoot, QString integrationRoot)
    : m_uploadsRoot(std::move(uploadsRoot)), m_integrationRoot(std::move(integrationRoot))
{
}

TDocumentStore TDocumentStore::ForFolder(const QString &root)
{
    return TDocumentStore(root, QDir(root).filePath(QStringLiteral("integracion")));
}

QString TDocumentStore::UploadFolder(const TDocumentKey &key) const
{
    return QDir(m_uploadsRoot).filePath(key.RelativeFolder());
}

QString TDocumentStore::IntegrationFolder(const TDocumentKey &key) const
{
    return QDir(m_integrationRoot).filePath(key.RelativeFolder());
}

QString TDocumentStore::UploadName(const TDocumentKey &key) const
{
    return documentIn(UploadFolder(key));
}

QByteArray TDocumentStore::UploadBytes(const TDocumentKey &key, qint64 maxBytes) const
{
    const QString name = UploadName(key);
    if (name.isEmpty())
        return {};
    return TFolderFile::ReadWhole(UploadFolder(key) + QLatin1Char('/') + name, maxBytes);
}

void TDocumentStore::PutUpload(const TDocumentKey &key, const QString &name, const QByteArray &bytes)
{
    writeDocument(UploadFolder(key), name, bytes);
}

bool TDocumentStore::RemoveUpload(const TDocumentKey &key)
{
    const QString folder = UploadFolder(key);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files)
        if (!QFile::remove(folder + QLatin1Char('/') + name))
            throw EInOutError(QStringLiteral("No se pudo borrar el archivo %1/%2.").arg(folder, name));
    // rmdir takes only an empty folder and its result is ignored: a folder that still holds a
    // subfolder simply stays.
    QDir().rmdir(folder);
    return !files.isEmpty();
}

void TDocumentStore::FileIntegration(const TDocumentKey &key, const QString &name,
                                     const QByteArray &bytes)
{
    writeDocument(IntegrationFolder(key), name, bytes);
}
