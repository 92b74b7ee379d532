// The request data module linked without the forms: it works through the
// connection and for the user code it is handed, and tells through its
// signal whether the current request may be decided, on the demo company of
// the seed data.

#include "DZelvano.h"
#include "ServerFixture.h"

#include "Exception.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TField.h"
#include "TZelvanoServer.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// With no form in the program, init does its share: it hands over the connection and the user code
// and opens the list. Decisions are followed through the decisionAllowed signal, where the form
// would switch its buttons.
class tst_DataModuleAlone : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tellsWhetherTheRequestMayBeDecided();
    void decidesThroughTheGivenConnectionForTheGivenUser();
    void failedDecisionAllowsItAgain();

private:
    bool goTo(int cas);
    QVariantMap request(int cas);

    ServerFixture m_fixture;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<SDCOMConnection> m_connection;
    std::unique_ptr<QSignalSpy> m_allowed;
};

// Connection and user code are set before the list opens, as the module works with what it is
// given. The spy is attached earlier still, so it also records signals from the opening.
void tst_DataModuleAlone::init()
{
    m_fixture.reset();
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->CreateForm(DtmZelvano);
    m_connection = m_fixture.connect();
    m_allowed = std::make_unique<QSignalSpy>(DtmZelvano, &TDtmZelvano::decisionAllowed);
    DtmZelvano->setRemoteServer(m_connection.get());
    // Not the host's current user: the module writes the code it was given.
    DtmZelvano->setUserCode(QStringLiteral("LMARTINE"));
    DtmZelvano->QryNmTeret->Open();
}

// The module is freed before the connection, to which it holds a plain pointer, and the
// application that created the module goes last.
void tst_DataModuleAlone::cleanup()
{
    m_allowed.reset();
    m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
    m_connection.reset();
    m_application.reset();
}

// Compares the company as well, because case numbers can repeat between companies.
bool tst_DataModuleAlone::goTo(int cas)
{
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    for (requests->First(); !requests->Eof(); requests->Next())
        if (DtmZelvano->QryNmTeretCOD_EMPR->AsInteger() == 1 && DtmZelvano->QryNmTeretCAS_CONT->AsInteger() == cas)
            return true;
    return false;
}

// Queries the table itself, so it returns what was written and not what the data set shows.
QVariantMap tst_DataModuleAlone::request(int cas)
{
    return m_fixture.row(*m_connection,
                         QStringLiteral("SELECT EST_SOLI, ACT_USUA FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1")
                             .arg(cas));
}

void tst_DataModuleAlone::tellsWhetherTheRequestMayBeDecided()
{
    struct { int cas; bool allowed; } const rows[] = {{1001, true}, {1003, false}, {1004, false}, {1007, true}};
    for (const auto &row : rows) {
        // goTo passes over other rows on its way and these may signal too, so the spy is emptied
        // first and just the last signal is compared.
        m_allowed->clear();
        QVERIFY(goTo(row.cas));
        QVERIFY(!m_allowed->isEmpty());
        QCOMPARE(m_allowed->last().value(0).toBool(), row.allowed);
    }
}

void tst_DataModuleAlone::decidesThroughTheGivenConnectionForTheGivenUser()
{
    QVERIFY(goTo(1001));
    m_allowed->clear();
    DtmZelvano->Procesar(QStringLiteral("R"));

    QCOMPARE(request(1001).value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("R"));
    QCOMPARE(request(1001).value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("LMARTINE"));
    // The task the rejection adds has number 3, so selecting by it leaves out the first task,
    // whose user is a different matter.
    const QList<QVariantMap> tasks = m_fixture.rows(
        *m_connection, QStringLiteral("SELECT ACT_USUA FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001 AND RMT_CONT = 3"));
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks[0].value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("LMARTINE"));
    // Exactly one signal, with false: once decided, the request may not be decided again.
    QCOMPARE(m_allowed->size(), 1);
    QCOMPARE(m_allowed->last().value(0).toBool(), false);
}

void tst_DataModuleAlone::failedDecisionAllowsItAgain()
{
    QVERIFY(goTo(1001));
    auto &server = dynamic_cast<TZelvanoServer &>(m_connection->AppServer());
    // Lets everything through until the workflow task is to be inserted, so the decision breaks
    // off partway.
    server.setFailureInjector([](const QString &operation, const QString &detail) {
        if (operation == u"Invoke" && detail.startsWith(u"EjecutarSQL INSERT INTO WF_NHTAR"))
            throw EDatabaseError(QStringLiteral("El servidor de aplicaciones no responde."));
    });
    m_allowed->clear();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DtmZelvano->Procesar(QStringLiteral("R")));
    server.setFailureInjector({});

    // The request is still pending in the table after the failure, so it can be decided again.
    QCOMPARE(request(1001).value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("P"));
    // The first signal forbids a second decision while this one runs, and the second allows it
    // again once it has failed.
    QCOMPARE(m_allowed->size(), 2);
    QCOMPARE(m_allowed->at(0).value(0).toBool(), false);
    QCOMPARE(m_allowed->at(1).value(0).toBool(), true);
}

QTEST_MAIN(tst_DataModuleAlone)
#include "tst_DataModuleAlone.moc"
