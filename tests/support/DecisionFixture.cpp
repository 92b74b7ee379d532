// The module for the decision tests, built the way the load builds it.

#include "DecisionFixture.h"

#include "DZelvano.h"
#include "UZelvano.h"

#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TField.h"
#include "TZelvanoServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// A one-shot trigger over the server's operations. It goes from unarmed to armed to fired and
// never back, so a second run needs a new object.
struct DecisionFixture::TInjection
{
    QString operation;
    QString detail;
    std::function<void()> action;
    QString armedByOperation;
    QString armedByDetail;
    bool armed = false;
    bool fired = false;

    void onOperation(const QString &op, const QString &det)
    {
        if (fired)
            return;
        // Without an arming operation the trigger arms itself at the first call and still tests
        // that same operation. With one, the arming operation returns here and cannot fire as
        // well: when both patterns are the same, the action runs at the second occurrence.
        if (!armed) {
            armed = armedByOperation.isEmpty();
            if (!armed) {
                armed = op == armedByOperation && det.startsWith(armedByDetail);
                return;
            }
        }
        if (op == operation && det.startsWith(detail)) {
            // Set before the action runs, because the action may throw and leave this method at
            // once. The same operation tried again after the failure then goes through.
            fired = true;
            action();
        }
    }
};

DecisionFixture::DecisionFixture() = default;
DecisionFixture::~DecisionFixture() = default;

void DecisionFixture::setUp(TServerFactory server)
{
    m_server.reset();
    if (QTest::currentTestFailed())
        return;
    if (server)
        m_server.useServer(std::move(server));
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
    Globals().gStParHpv.clear();
    shown.clear();
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { shown << message; };
    m_application->CreateForm(DtmZelvano);
    m_application->CreateForm(FrmZelvano, *DtmZelvano);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
    QVERIFY(DtmZelvano->QryNmTeret->Active());
    m_reader = m_server.connect();
    m_injection.reset();
    formServer().setFailureInjector({});
}

void DecisionFixture::tearDown()
{
    // The injector goes first, so that operations caused by freeing the form cannot set off an
    // injection that has not fired yet.
    if (FrmZelvano && FrmZelvano->DCOMCnction->Connected())
        formServer().setFailureInjector({});
    m_reader.reset();
    if (m_application) {
        // The form is freed before the data module, the reverse of their creation. Each global is
        // null before its object goes, so no later check finds a freed one.
        m_application->FreeComponent(std::exchange(FrmZelvano, nullptr));
        m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
    }
    m_application.reset();
}

bool DecisionFixture::goTo(int cas)
{
    // The field follows the list's current row, so the search moves the list itself: it stops at
    // the first match, or at the end when there is none.
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    for (requests->First(); !requests->Eof(); requests->Next())
        if (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() == cas)
            return true;
    return false;
}

void DecisionFixture::requery()
{
    FrmZelvano->Requery();
}

TZelvanoServer &DecisionFixture::formServer()
{
    auto *server = dynamic_cast<TZelvanoServer *>(&FrmZelvano->DCOMCnction->AppServer());
    if (!server)
        throw Exception(QStringLiteral("la conexión del formulario no llega a TZelvanoServer"));
    return *server;
}

void DecisionFixture::onceAt(const QString &operation, const QString &detail, std::function<void()> action,
                             const QString &armedByOperation, const QString &armedByDetail)
{
    m_injection = std::make_shared<TInjection>(
        TInjection{operation, detail, std::move(action), armedByOperation, armedByDetail});
    // The injector holds its own share of the state, which lives on even when m_injection is reset
    // or replaced. A second call takes the place of the first, and fired() then speaks for the new
    // one.
    std::shared_ptr<TInjection> injection = m_injection;
    formServer().setFailureInjector([injection](const QString &op, const QString &det) {
        injection->onOperation(op, det);
    });
}

void DecisionFixture::failOnce(const QString &operation, const QString &detail, const QString &message,
                               const QString &armedByOperation, const QString &armedByDetail)
{
    onceAt(operation, detail, [message] { throw EDatabaseError(message); }, armedByOperation, armedByDetail);
}

bool DecisionFixture::fired() const
{
    return m_injection && m_injection->fired;
}

std::unique_ptr<SDCOMConnection> DecisionFixture::connect() const
{
    return m_server.connect();
}

QList<QVariantMap> DecisionFixture::rows(const QString &sql)
{
    return m_server.rows(*m_reader, sql);
}

QVariantMap DecisionFixture::row(const QString &sql)
{
    return m_server.row(*m_reader, sql);
}

void DecisionFixture::exec(const QString &sql, const QVariantList &values)
{
    m_server.exec(*m_reader, sql, values);
}

void DecisionFixture::rejectInserts(const QString &table)
{
    // Names the trigger and the Qt connection alike. A SQLite database holds a single trigger of a
    // name, so there this works once per loaded database.
    const QString name = QStringLiteral("decision_rechazo");
    QStringList statements;
    QSqlDatabase db;
    if (ServerFixture::onPostgres()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(qEnvironmentVariable("ZELVANO_PG_HOST"));
        db.setPort(qEnvironmentVariable("ZELVANO_PG_PORT").toInt());
        db.setDatabaseName(qEnvironmentVariable("ZELVANO_PG_DATABASE"));
        db.setUserName(qEnvironmentVariable("ZELVANO_PG_USER"));
        db.setPassword(qEnvironmentVariable("ZELVANO_PG_PASSWORD"));
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION decision_rechazo() RETURNS trigger"
                                     " LANGUAGE plpgsql AS $$ BEGIN"
                                     " RAISE EXCEPTION 'inserción rechazada por la base de datos'; END $$")
                   << QStringLiteral("CREATE TRIGGER decision_rechazo BEFORE INSERT ON %1"
                                     " FOR EACH ROW EXECUTE FUNCTION decision_rechazo()").arg(table);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Globals().gStAliasCnx);
        statements << QStringLiteral("CREATE TRIGGER decision_rechazo BEFORE INSERT ON %1 BEGIN"
                                     " SELECT RAISE(ABORT, 'inserción rechazada por la base de datos'); END")
                          .arg(table);
    }
    {
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        for (const QString &statement : std::as_const(statements)) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    // Qt expects no handle on a connection when it is removed, so db is emptied first; the queries
    // have already gone with the loop.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
