/*
 * Turns Windows paths into paths on this machine. ResolveWindowsPath unifies the separators, takes
 * off the drive letter, folds "." and ".." and then appends the components one by one to the
 * folder that DriveRoot gives. SetDriveRoot and DriveRoot share one table for the whole process,
 * keyed by the upper-case letter.
 */
#include "WinPath.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

namespace {

QHash<QChar, QString> &configuredRoots()
{
    static QHash<QChar, QString> roots;
    return roots;
}

// The entry of dir whose name equals name, ignoring case; an exact match wins.
QString matchEntry(const QString &dir, const QString &name)
{
    if (QFileInfo::exists(dir + QLatin1Char('/') + name))
        return name;
    // Hidden entries are listed too, so a name starting with a dot can be matched.
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

} // namespace

void SetDriveRoot(QChar drive, const QString &root)
{
    configuredRoots().insert(drive.toUpper(), root);
}

QString DriveRoot(QChar drive)
{
    const QChar letter = drive.toUpper();
    if (auto it = configuredRoots().constFind(letter); it != configuredRoots().constEnd())
        return *it;
    const QByteArray env = qgetenv("VELBOR_DRIVE_" + QString(letter).toLatin1());
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QStringLiteral("/velbor/drive_") + letter.toLower();
}

QString ResolveWindowsPath(const QString &windowsPath)
{
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only an ASCII letter counts as a drive.
    const bool hasDrive = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()
                          && path[0].unicode() < 128;
    if (!hasDrive)
        return path;

    const bool trailingSlash = path.endsWith(QLatin1Char('/'));
    QStringList components;
    // Empty parts are skipped, so doubled separators do no harm: "C:\a\\b\..\c" leaves the
    // components a and c.
    for (const QString &part : path.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!components.isEmpty())
                components.removeLast();
            continue;
        }
        components << part;
    }

    QString resolved = DriveRoot(path[0]);
    // Each component brings its own slash, so those at the end of the root are cut first.
    while (resolved.size() > 1 && resolved.endsWith(QLatin1Char('/')))
        resolved.chop(1);
    // Once a component is missing or is no folder, nothing below it can be on disk: the lookups
    // stop and the remaining names are kept as written.
    bool onDisk = QFileInfo(resolved).isDir();
    for (const QString &component : components) {
        QString name = component;
        if (onDisk) {
            const QString found = matchEntry(resolved, component);
            if (found.isEmpty())
                onDisk = false;
            else
                name = found;
        }
        resolved += QLatin1Char('/') + name;
        onDisk = onDisk && QFileInfo(resolved).isDir();
    }
    if (trailingSlash)
        resolved += QLatin1Char('/');
    return resolved;
}
