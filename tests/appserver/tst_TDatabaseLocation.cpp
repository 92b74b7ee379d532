// How the host's load parameters name the server's database.

#include "Exception.h"
#include "ServerRegistry.h"
#include "TDatabaseLocation.h"
#include "WinPath.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class tst_DatabaseLocation : public QObject
{
    Q_OBJECT
private slots:
    void fromParams_data();
    void fromParams();
    void refused_data();
    void refused();
};

void tst_DatabaseLocation::fromParams_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("server");
    // The kind travels as an int, so the enum needs no metatype declaration to be a test column.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    const QString home = QDir::homePath();
    // SQLite rows expect port 5432 as well: the location carries the default although a file has
    // no use for it.
    QTest::newRow("no protocol, no alias: default file")
        << "" << "" << "" << int(TDbDriver::Sqlite) << home + "/.local/share/velbor/zelvano.db" << "" << 5432;
    QTest::newRow("sqlite in lower case") << "sqlite" << "/tmp/x.db" << "" << int(TDbDriver::Sqlite)
                                          << "/tmp/x.db" << "" << 5432;
    // The drive's directory is created only when the row runs, so the expected path holds @ROOT@
    // until fromParams() replaces it. With drive C on that directory, "C:\Velbor\Datos\zelvano.db"
    // becomes the directory followed by "/Velbor/Datos/zelvano.db".
    QTest::newRow("windows path") << "SQLITE" << "C:\\Velbor\\Datos\\zelvano.db" << "" << int(TDbDriver::Sqlite)
                                  << "@ROOT@/Velbor/Datos/zelvano.db" << "" << 5432;
    QTest::newRow("postgresql with port") << "PostgreSQL" << "zelvano" << "db.local:6543" << int(TDbDriver::Postgres)
                                          << "" << "db.local" << 6543;
    QTest::newRow("pg without port") << "pg" << "zelvano" << "127.0.0.1" << int(TDbDriver::Postgres) << ""
                                     << "127.0.0.1" << 5432;
}

void tst_DatabaseLocation::fromParams()
{
    QFETCH(QString, protocol);
    QFETCH(QString, alias);
    QFETCH(QString, server);
    QFETCH(QString, file);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    SetDriveRoot(u'c', root.path());
    file.replace(QStringLiteral("@ROOT@"), root.path());

    TConnectionParams params;
    params.protocol = protocol;
    params.connectionAlias = alias;
    params.server = server;
    params.user = QStringLiteral("zelvano");
    params.password = QStringLiteral("s3creta");
    const TDatabaseLocation l = TDatabaseLocation::fromParams(params);
    QTEST(int(l.kind), "kind");
    QCOMPARE(l.file, file);
    QTEST(l.host, "host");
    QTEST(l.port, "port");
    QVERIFY(!l.describe().contains(params.password));
    if (l.kind == TDbDriver::Postgres) {
        QCOMPARE(l.database, alias);
        QCOMPARE(l.user, params.user);
        QCOMPARE(l.password, params.password);
    }
}

void tst_DatabaseLocation::refused_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown protocol") << "ORACLE" << "x" << "" << "Protocolo de base de datos no soportado: \"ORACLE\"";
    // 99999 is above 65535, the highest port number.
    QTest::newRow("bad port") << "PG" << "zelvano" << "host:99999" << "puerto";
    QTest::newRow("no database name") << "PG" << "" << "host" << "nombre de la base de datos";
}

void tst_DatabaseLocation::refused()
{
    QFETCH(QString, protocol);
    QFETCH(QString, alias);
    QFETCH(QString, server);
    QFETCH(QString, message);
    TConnectionParams params;
    params.protocol = protocol;
    params.connectionAlias = alias;
    params.server = server;
    try {
        TDatabaseLocation::fromParams(params);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
}

// No application object is needed, since these tests compute locations and open no database.
QTEST_APPLESS_MAIN(tst_DatabaseLocation)
#include "tst_TDatabaseLocation.moc"
