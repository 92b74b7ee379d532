#pragma once

// A drive C of the test's own, mapped for the whole process, on which the
// test writes C:\VELBOR\Version\Textos.ini as each case needs it; the
// settings types read the file afresh when they are made.

#include "WinPath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TTextosIniDrive
{
public:
    TTextosIniDrive()
        : m_ready(m_drive.isValid() && QDir(m_drive.path()).mkpath(QStringLiteral("VELBOR/Version")))
    {
        if (m_ready)
            SetDriveRoot(u'C', m_drive.path());
    }

    bool isValid() const { return m_ready; }
    // A path below the drive's root, as the module resolves it.
    QString filePath(const QString &relative) const { return m_drive.filePath(relative); }

    // The file's content, or no file for a null one; false when it cannot be written.
    bool write(const QByteArray &ini) const
    {
        const QString path = m_drive.filePath(QStringLiteral("VELBOR/Version/Textos.ini"));
        QFile::remove(path);
        if (ini.isNull())
            return true;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size();
    }

private:
    QTemporaryDir m_drive;
    bool m_ready;
};
