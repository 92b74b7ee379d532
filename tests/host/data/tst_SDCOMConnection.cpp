// The connection finds its server in the class registry, opens it with the
// globals of that moment, and closes the data sets that use it when it closes.

#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "ServerRegistry.h"

#include <QTest>

// Drives connections through lookup, first use and closing against one fixture that the slots
// share. QTest runs the slots in declaration order with initTestCase first, so the fixture is
// reset once, not between tests. A test makes its own connection, so no open state carries over.
// The globals do carry over, which is why the test that changes them puts them back.
class tst_SDCOMConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unknownServerIsRefused();
    void foundByProgIdAlone();
    void connectsOnFirstUseWithCurrentGlobals();
    void closingClosesItsDataSets();

private:
    ServerFixture m_server;
};

void tst_SDCOMConnection::initTestCase()
{
    m_server.reset();
}

void tst_SDCOMConnection::unknownServerIsRefused()
{
    SDCOMConnection c;
    c.setServerGUID(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    c.setServerName(QStringLiteral("Nadie.Servidor"));
    try {
        c.Open();
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("Nadie.Servidor")), qPrintable(e.Message()));
    }
    QVERIFY(!c.Connected());
}

void tst_SDCOMConnection::foundByProgIdAlone()
{
    SDCOMConnection c;
    c.setServerName(QStringLiteral("vzelvano.vzelvanodmr"));
    c.Open();
    QVERIFY(c.Connected());
}

void tst_SDCOMConnection::connectsOnFirstUseWithCurrentGlobals()
{
    auto c = m_server.connect();
    const QString alias = Globals().gStAliasCnx;
    const QString protocol = Globals().gStProtocolo;
    // Set after the connection exists but before its first use: if the globals were read at
    // creation, AppServer would succeed here.
    Globals().gStProtocolo = QStringLiteral("ORACLE");   // not a database this server reaches
    QVERIFY(!c->Connected());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, c->AppServer());
    QVERIFY(!c->Connected());
    Globals().gStProtocolo = protocol;
    Globals().gStAliasCnx = alias;
    // The failed attempt leaves the connection usable, so the same object opens once the globals
    // are right again.
    c->AppServer();
    QVERIFY(c->Connected());
}

void tst_SDCOMConnection::closingClosesItsDataSets()
{
    auto c = m_server.connect();
    SClientDataSet ds;
    ds.setRemoteServer(c.get());
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT COD_RETI FROM NM_MRETI"));
    ds.Open();
    QVERIFY(c->Connected());
    c->Close();
    QVERIFY(!ds.Active());
    // Provider and query text survive the forced close, so Open alone is enough to reconnect.
    ds.Open();   // reconnects
    QVERIFY(c->Connected());
    // The data set outlives its connection here. Destroying the connection has to close the data
    // set and clear its pointer, or RemoteServer would dangle.
    c.reset();
    QVERIFY(!ds.Active());
    QVERIFY(ds.RemoteServer() == nullptr);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());
}

QTEST_GUILESS_MAIN(tst_SDCOMConnection)
#include "tst_SDCOMConnection.moc"
