// The connection finds its server in the class registry, opens it with the
// globals of that moment, sends the host's current company with every call,
// and closes the data sets that use it when it closes.

#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "ServerRegistry.h"
#include "TApplication.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"
#include "TZelvanoServer.h"

#include <QTest>

#include <memory>

class tst_SDCOMConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void unknownServerIsRefused();
    void foundByProgIdAlone();
    void connectsOnFirstUseWithCurrentGlobals();
    void closingClosesItsDataSets();
    void everyCallHasTheCurrentCompany_data();
    void everyCallHasTheCurrentCompany();
    void providersAskedOncePerServer();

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

// The host changes its company (the application's tag) while the connection
// is open: the next query reads the new company's workflow task of a case
// that both companies number 1001.
void tst_SDCOMConnection::everyCallHasTheCurrentCompany_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("responsible");

    QTest::newRow("company 2") << 2 << true << 71234567.0;
    QTest::newRow("company 3, without the case") << 3 << false << 0.0;
    QTest::newRow("back to company 1") << 1 << true << 79845123.0;
}

void tst_SDCOMConnection::everyCallHasTheCurrentCompany()
{
    QFETCH(int, company);
    QFETCH(bool, found);
    QFETCH(double, responsible);

    auto application = std::make_unique<TApplication>();
    application->Tag = 1;
    m_server.reset();
    auto c = m_server.connect();
    m_server.addCompanySharingNumbers(*c);
    SClientDataSet task;
    task.setRemoteServer(c.get());
    task.setProviderName(QStringLiteral("DtsPWfNhtar"));
    task.Params().CreateParam(TFieldType::ftInteger, QStringLiteral("P_CAS_CONT")).setAsInteger(1001);
    task.Open();
    QCOMPARE(task.FieldByName(QStringLiteral("COD_RESP"))->AsFloat(), 79845123.0);

    application->Tag = company;
    task.Close();
    task.Open();
    QCOMPARE(!task.IsEmpty(), found);
    if (found)
        QCOMPARE(task.FieldByName(QStringLiteral("COD_RESP"))->AsFloat(), responsible);
}

// Whether the server offers a provider is asked once per server the
// connection opens: a closed connection asks the next one again.
void tst_SDCOMConnection::providersAskedOncePerServer()
{
    int asked = 0;
    class TCountingServer : public TZelvanoServer
    {
    public:
        TCountingServer(const TConnectionParams &params, int &asked) : TZelvanoServer(params), m_asked(asked) {}
        QStringList AS_GetProviderNames() override
        {
            ++m_asked;
            return TZelvanoServer::AS_GetProviderNames();
        }

    private:
        int &m_asked;
    };
    m_server.useServer([&asked](const TConnectionParams &params) {
        return std::make_unique<TCountingServer>(params, asked);
    });
    auto c = m_server.connect();
    QVERIFY(c->OffersProvider(QStringLiteral("DtsPNmTeretCalc")));
    QVERIFY(c->OffersProvider(QStringLiteral("dtspnmteret")));
    QVERIFY(!c->OffersProvider(QStringLiteral("DtsPNoExiste")));
    QCOMPARE(asked, 1);
    c->Close();
    QVERIFY(c->OffersProvider(QStringLiteral("DtsPNmTeretCalc")));
    QCOMPARE(asked, 2);
    m_server.reset();
}

QTEST_GUILESS_MAIN(tst_SDCOMConnection)
#include "tst_SDCOMConnection.moc"
