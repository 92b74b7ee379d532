#pragma once

// Drive C of an approver's machine in a folder of the test's own, mapped for
// the whole process: the integration folder, the mail log's work folder, a
// Textos.ini with an empty DOCUMENTOS section (no mail server is configured,
// so every notice stays in its module's outbox) and the notes folder.

#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QString>

// False when a folder or the file cannot be made.
inline bool prepareModuleDrive(const QString &root)
{
    const QDir drive(root);
    if (!drive.mkpath(QStringLiteral("Integracion")) || !drive.mkpath(QStringLiteral("Velbor/Vevi/nm/wrk"))
        || !drive.mkpath(QStringLiteral("Velbor/Version")))
        return false;
    QFile textos(drive.filePath(QStringLiteral("Velbor/Version/Textos.ini")));
    if (!textos.open(QIODevice::WriteOnly) || textos.write("[DOCUMENTOS]\r\n") <= 0)
        return false;
    textos.close();
    SetDriveRoot(u'C', root);
    qputenv("ZELVANO_NOTAS_DIR", QFile::encodeName(drive.filePath(QStringLiteral("notas"))));
    return true;
}
