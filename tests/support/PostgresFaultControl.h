#pragma once

// The server of the fault cluster (tests/services/postgres.sh) made to go
// away ("crash") or come back ("resume"), as ctest names it to the test in
// ZELVANO_PG_CONTROL.

#include <QProcess>
#include <QTest>

inline void ControlPostgresFault(const char *action)
{
    const QStringList words = qEnvironmentVariable("ZELVANO_PG_CONTROL").split(u' ');
    QVERIFY2(words.size() == 2, "ZELVANO_PG_CONTROL not set: run this test through ctest");
    QProcess process;
    process.start(words[0], {QString::fromLatin1(action), words[1]});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}
