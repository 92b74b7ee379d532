#include "HostRun.h"

#include "BenchSupport.h"

#include "ServerRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Ten minutes, granted once for the report and again for the exit.
constexpr int kTimeoutMs = 600000;

QStringList loadArguments(const TBenchDatabase &database, const QString &script)
{
    const TConnectionParams params = database.location.toParams();
    return {QStringLiteral("--login"), QStringLiteral("AGOMEZ"), QStringLiteral("1"),
            QStringLiteral("--protocolo"), params.protocol, QStringLiteral("--alias"), params.connectionAlias,
            QStringLiteral("--servidor"), params.server, QStringLiteral("--usuario"), params.user,
            QStringLiteral("--script"), script};
}

// Reads the host's output until a line starts with prefix.
void waitForLine(QProcess &host, const QByteArray &prefix)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs) {
        // A line that has arrived in part stays buffered until its end comes.
        while (host.canReadLine()) {
            const QByteArray line = host.readLine();
            if (line.startsWith(prefix))
                return;
            if (line.startsWith("error: ") || line.startsWith("script:"))
                benchFail(QStringLiteral("zelvano-host: %1").arg(QString::fromUtf8(line.trimmed())));
        }
        // A second without output is no failure while the host still runs.
        if (!host.waitForReadyRead(1000) && host.state() == QProcess::NotRunning)
            break;
    }
    benchFail(QStringLiteral("zelvano-host did not report \"%1\"").arg(QString::fromLatin1(prefix)));
}

} // namespace

double hostLoadMs(const QString &hostProgram, const TBenchDatabase &database, const std::function<void()> &shown)
{
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("script"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write("load\nview grid\nquit\n") < 0)
        benchFail(QStringLiteral("cannot write %1").arg(script));
    file.close();

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELBOR_DRIVE_C"), work.path());
    environment.insert(QStringLiteral("ZELVANO_HOST_CLAVE"), database.location.password);
    host.setProcessEnvironment(environment);
    host.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer timer;
    timer.start();
    host.start(hostProgram, loadArguments(database, script));
    waitForLine(host, "view: grid");
    const double ms = elapsedMs(timer);
    if (shown)
        shown();
    if (!host.waitForFinished(kTimeoutMs) || host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0)
        benchFail(QStringLiteral("zelvano-host ended with status %1").arg(host.exitCode()));
    return ms;
}
