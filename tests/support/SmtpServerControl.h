#pragma once

// The test's own SMTP server (the fixture of tests/services/smtp_server.py)
// stopped and started again on the same ports, as a mail server goes away
// and comes back. Each returns whether it did.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace SmtpServerControl {

inline bool run(const QStringList &arguments)
{
    const QString script = qEnvironmentVariable("ZELVANO_SMTP_SCRIPT");
    if (script.isEmpty())
        return false;
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments) == 0;
}

inline bool stop()
{
    return run({QStringLiteral("stop"), qEnvironmentVariable("ZELVANO_SMTP_OUTPUT")});
}

inline bool start()
{
    return run({QStringLiteral("start"), qEnvironmentVariable("ZELVANO_SMTP_OUTPUT"),
                qEnvironmentVariable("ZELVANO_SMTP_USER"), qEnvironmentVariable("ZELVANO_SMTP_PASSWORD")});
}

} // namespace SmtpServerControl
