#pragma once

// A file written directly inside a folder that others may also write to
// ("C:\Integracion\", the mail log's folder, the document store's tree), so
// that whatever was planted there cannot send the write elsewhere. The
// folder is opened once and every later step is relative to it; the file is
// made under a fresh temporary name (O_EXCL | O_NOFOLLOW) and then renamed
// over its final name. The rename replaces the entry that stood there - a
// file, a symbolic link to a file or to a folder anywhere, a dangling link, a
// pipe - without following it, so nothing outside the folder changes, and a
// reader never meets half a file. A real folder under the final name is
// refused. Reading refuses a symbolic link and anything but a regular file.
//
// Every failure is an EInOutError whose Spanish message names the file as
// shown (the caller's Windows form, if given) and the cause, read from the
// system's error code ("el disco está lleno", "la unidad es de solo
// lectura", ...).

#include "VelborBaseExport.h"

#include <QByteArray>
#include <QString>

class VELBORBASE_EXPORT TFolderFile
{
public:
    // Starts the file path (its folder must exist) under a temporary name;
    // a failure here is one to "crear" the file.
    explicit TFolderFile(const QString &path, const QString &shownPath = QString());
    // Removes the temporary file unless committed.
    ~TFolderFile();
    TFolderFile(const TFolderFile &) = delete;
    TFolderFile &operator=(const TFolderFile &) = delete;

    // Appends bytes, before or after Commit. A failed write leaves nothing of
    // these bytes in the file.
    void Write(const QByteArray &bytes);
    // Flushes the file to disk and puts it under its final name. Later
    // writes still go to it.
    void Commit();
    void Close();

    // The path replaced by bytes, whole, or left as it was; every failure is
    // one to "escribir" the file.
    static void WriteWhole(const QString &path, const QByteArray &bytes, const QString &shownPath = QString());
    // The whole content of the regular file path; maxBytes >= 0 refuses a
    // larger file.
    static QByteArray ReadWhole(const QString &path, qint64 maxBytes = -1, const QString &shownPath = QString());

    // The system's error code as the cause in a message, in Spanish.
    static QString Cause(int errorCode);
    // Whether name is one of the temporary names files are made under
    // (".zelvano-<hex>.tmp"): never a document, and a leftover once no
    // writer holds it.
    static bool IsTemporaryName(const QString &name);

private:
    TFolderFile(const QString &path, const QString &shownPath, const char *startVerb);
    [[noreturn]] void fail(const char *what, int errorCode) const;

    QString m_shown;
    QByteArray m_name;
    QByteArray m_tempName;
    int m_folder = -1;
    int m_file = -1;
    qint64 m_size = 0;
    bool m_committed = false;
};
