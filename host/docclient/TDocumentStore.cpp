#include "TDocumentStore.h"

#include "Exception.h"
#include "SafeFileName.h"
#include "TFolderFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <exception>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr QDir::Filters kEntries = QDir::Files | QDir::Hidden | QDir::System;

// When the entry last changed: for a document, when its write was renamed
// into place. Zero when it cannot be read.
std::pair<qint64, qint64> changeTime(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {0, 0};
    return {qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)};
}

// The document of a folder, never a write in progress (or a leftover of one).
// A writer killed between putting its file in place and removing the one it
// replaced leaves both: the one put in place last is the document (the first
// by name among equals).
QString documentIn(const QString &folder)
{
    QString document;
    std::pair<qint64, qint64> latest;
    for (const QString &name : QDir(folder).entryList(kEntries, QDir::Name)) {
        if (TFolderFile::IsTemporaryName(name))
            continue;
        const std::pair<qint64, qint64> changed = changeTime(folder + QLatin1Char('/') + name);
        if (document.isEmpty() || changed > latest) {
            document = name;
            latest = changed;
        }
    }
    return document;
}

void removeTemporaries(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(kEntries))
        if (TFolderFile::IsTemporaryName(name))
            QFile::remove(folder + QLatin1Char('/') + name);
}

// A write that fails takes with it whatever temporary files it finds beside
// it, those of an earlier writer that was killed among them.
class TemporariesSweep
{
public:
    explicit TemporariesSweep(QString folder) : m_folder(std::move(folder)) {}
    ~TemporariesSweep()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            removeTemporaries(m_folder);
    }
    TemporariesSweep(const TemporariesSweep &) = delete;
    TemporariesSweep &operator=(const TemporariesSweep &) = delete;

private:
    QString m_folder;
    int m_exceptions = std::uncaught_exceptions();
};

void writeDocument(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString safe = SafeFileName(name);
    if (safe.isEmpty())
        throw Exception(QStringLiteral("Nombre de archivo no válido: \"%1\".").arg(name));
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1.").arg(folder));
    const TemporariesSweep sweep(folder);
    TFolderFile::WriteWhole(folder + QLatin1Char('/') + safe, bytes);
    for (const QString &other : QDir(folder).entryList(kEntries))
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
    const QStringList files = QDir(folder).entryList(kEntries);
    for (const QString &name : files)
        if (!QFile::remove(folder + QLatin1Char('/') + name))
            throw EInOutError(QStringLiteral("No se pudo borrar el archivo %1/%2.").arg(folder, name));
    QDir().rmdir(folder);
    return std::any_of(files.cbegin(), files.cend(), [](const QString &name) { return !TFolderFile::IsTemporaryName(name); });
}

void TDocumentStore::FileIntegration(const TDocumentKey &key, const QString &name,
                                     const QByteArray &bytes)
{
    writeDocument(IntegrationFolder(key), name, bytes);
}

void TDocumentStore::RemoveLeftovers()
{
    for (const QString &root : {m_uploadsRoot, m_integrationRoot}) {
        // Symbolic links to folders are not followed: only the store's own tree is swept.
        QDirIterator entries(root, kEntries, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            if (TFolderFile::IsTemporaryName(entries.fileName()) && !QFile::remove(path))
                throw EInOutError(QStringLiteral("No se pudo borrar el archivo temporal %1.").arg(path));
        }
    }
}
