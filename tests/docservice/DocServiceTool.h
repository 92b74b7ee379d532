#pragma once

// The document service's program as the tests are given it, and its "put"
// command, which places a document in a store as the host's upload leaves it.

#include <QProcess>
#include <QString>

inline QString DocServiceProgram()
{
    return qEnvironmentVariable("ZELVANO_DOCSERVICE_PROGRAM");
}

// Puts source into store for company 1, employee 2 and case 3 of table.
// Returns why it failed, empty when it worked.
inline QString PutDocument(const QString &store, const QString &table, const QString &source)
{
    QProcess tool;
    tool.start(DocServiceProgram(), {QStringLiteral("put"), QStringLiteral("--store"), store, QStringLiteral("--empresa"),
                                     QStringLiteral("1"), QStringLiteral("--empleado"), QStringLiteral("2"),
                                     QStringLiteral("--caso"), QStringLiteral("3"), QStringLiteral("--tabla"), table,
                                     source});
    if (!tool.waitForFinished(10000))
        return QStringLiteral("put did not finish: %1").arg(tool.errorString());
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("put failed: %1").arg(QString::fromLocal8Bit(tool.readAllStandardError()));
    return QString();
}
