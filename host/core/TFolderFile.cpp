#include "TFolderFile.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString shownOr(const QString &shownPath, const QString &path)
{
    return shownPath.isEmpty() ? path : shownPath;
}

// what is a Spanish infinitive that completes the sentence, such as "crear" or "leer".
[[noreturn]] void raise(const char *what, const QString &shown, const QString &cause)
{
    // A single arg call fills the three places at once, so a "%3" inside a file name stays as it
    // is.
    throw EInOutError(QStringLiteral("No se pudo %1 el archivo %2: %3.").arg(QLatin1String(what), shown, cause));
}

// The folder of path, opened for the calls relative to it, and the bare name in it.
int openFolder(const QString &path, QByteArray &name, const char *what, const QString &shown)
{
    const QFileInfo info(path);
    name = QFile::encodeName(info.fileName());
    // A path ending in "/" gives an empty name, and "." or ".." stand for folders, so none of them
    // can be a file's entry.
    if (name.isEmpty() || name == "." || name == "..")
        raise(what, shown, QStringLiteral("el nombre no es el de un archivo"));
    const int folder = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        raise(what, shown, TFolderFile::Cause(errno));
    return folder;
}

constexpr char kTemporaryPrefix[] = ".zelvano-";
constexpr char kTemporarySuffix[] = ".tmp";

} // namespace

bool TFolderFile::IsTemporaryName(const QString &name)
{
    static const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QLatin1String(kTemporaryPrefix)) + QStringLiteral("[0-9a-f]{1,16}")
        + QRegularExpression::escape(QLatin1String(kTemporarySuffix))));
    return temporary.match(name).hasMatch();
}

QString TFolderFile::Cause(int errorCode)
{
    switch (errorCode) {
    case ENOSPC:
        return QStringLiteral("el disco está lleno");
    case EDQUOT:
        return QStringLiteral("se agotó la cuota de disco del usuario");
    case EROFS:
        return QStringLiteral("la unidad es de solo lectura");
    case EACCES:
    case EPERM:
        return QStringLiteral("permiso denegado");
    case ENOENT:
        return QStringLiteral("no existe la carpeta o el archivo");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("ya hay una carpeta con ese nombre");
    // O_NOFOLLOW makes an open fail with ELOOP when the last part of the path is a symbolic link.
    case ELOOP:
        return QStringLiteral("es un enlace simbólico, que no se sigue");
    case EFBIG:
        return QStringLiteral("el archivo es demasiado grande");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("hay demasiados archivos abiertos");
    case EIO:
        return QStringLiteral("error de lectura o escritura en el disco");
    default:
        return QStringLiteral("error del sistema %1 (%2)")
            .arg(errorCode)
            .arg(QString::fromLocal8Bit(std::strerror(errorCode)));
    }
}

TFolderFile::TFolderFile(const QString &path, const QString &shownPath) : TFolderFile(path, shownPath, "crear")
{
}

TFolderFile::TFolderFile(const QString &path, const QString &shownPath, const char *startVerb)
    : m_shown(shownOr(shownPath, path))
{
    m_folder = openFolder(path, m_name, startVerb, m_shown);
    // A name of its own, never an entry someone could have prepared.
    for (int attempt = 0; attempt < 16 && m_file < 0; ++attempt) {
        m_tempName = kTemporaryPrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                     + kTemporarySuffix;
        m_file = ::openat(m_folder, m_tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
        if (m_file < 0 && errno != EEXIST) {
            const int error = errno;
            ::close(m_folder);
            raise(startVerb, m_shown, Cause(error));
        }
    }
    if (m_file < 0) {
        ::close(m_folder);
        raise(startVerb, m_shown, Cause(EEXIST));
    }
}

TFolderFile::~TFolderFile()
{
    Close();
    if (!m_committed)
        ::unlinkat(m_folder, m_tempName.constData(), 0);
    ::close(m_folder);
}

void TFolderFile::fail(const char *what, int errorCode) const
{
    raise(what, m_shown, Cause(errorCode));
}

void TFolderFile::Write(const QByteArray &bytes)
{
    qint64 done = 0;
    // The system may take fewer bytes than asked, so each round goes on from done.
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_file, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A result of 0 sets no errno and could repeat forever, so it is reported as a full
            // disk.
            const int error = written < 0 ? errno : ENOSPC;
            // No half entry or half document is left behind.
            if (::ftruncate(m_file, m_size) == 0)
                ::lseek(m_file, m_size, SEEK_SET);
            fail("escribir", error);
        }
        done += written;
    }
    // Counts completed calls only, as the point a failed one returns to: with 100 bytes written, a
    // call of 50 that stops after 20 cuts the file back to 100 and moves the offset there too,
    // since ftruncate alone would leave it at 120.
    m_size += done;
}

void TFolderFile::Commit()
{
    // Synced before the rename, so that the final name is not given to content still on its way to
    // the disk.
    if (::fsync(m_file) != 0)
        fail("escribir", errno);
    if (::renameat(m_folder, m_tempName.constData(), m_folder, m_name.constData()) != 0)
        fail("escribir", errno);
    m_committed = true;
}

// Leaves m_file at -1, so the destructor's call after an explicit one does nothing. Write and
// Commit need the file still open.
void TFolderFile::Close()
{
    if (m_file >= 0)
        ::close(std::exchange(m_file, -1));
}

void TFolderFile::WriteWhole(const QString &path, const QByteArray &bytes, const QString &shownPath)
{
    // If Write or Commit throws, the destructor of this object takes the temporary file away.
    TFolderFile file(path, shownPath, "escribir");
    file.Write(bytes);
    file.Commit();
}

QByteArray TFolderFile::ReadWhole(const QString &path, qint64 maxBytes, const QString &shownPath)
{
    const QString shown = shownOr(shownPath, path);
    QByteArray name;
    const int folder = openFolder(path, name, "leer", shown);
    // Non-blocking, so that a pipe planted under the name cannot hold the caller.
    const int file = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    ::close(folder);
    if (file < 0)
        raise("leer", shown, Cause(openError));
    const auto closeAndRaise = [&](const QString &cause) {
        ::close(file);
        raise("leer", shown, cause);
    };
    struct stat status = {};
    if (::fstat(file, &status) != 0)
        closeAndRaise(Cause(errno));
    if (!S_ISREG(status.st_mode))
        closeAndRaise(QStringLiteral("no es un archivo común"));
    // Refuses by the reported size before reading anything: with a limit of 100, a file of 100
    // bytes passes and one of 101 does not. A negative limit turns the check off.
    if (maxBytes >= 0 && status.st_size > maxBytes)
        closeAndRaise(QStringLiteral("mide %1 bytes, más que el límite de %2").arg(status.st_size).arg(maxBytes));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            closeAndRaise(Cause(errno));
        if (got == 0)
            break;
        // Checked again on the bytes really read, because the file can grow after fstat.
        if (maxBytes >= 0 && bytes.size() + got > maxBytes)
            closeAndRaise(QStringLiteral("mide más que el límite de %1 bytes").arg(maxBytes));
        bytes.append(buffer, got);
    }
    ::close(file);
    return bytes;
}
