// PostgreSQL as deployed. The application server logged in as the role
// appserver/sql/roles.sql grants: a whole decision runs, and the database
// refuses what the server never does (changing the schema, writing a table it
// only reads). The TLS settings: a wrong one is refused before connecting, and
// a verified connection to a server without TLS fails with libpq's reason.

#include "DecisionFixture.h"

#include "DZelvano.h"

#include "Exception.h"
#include "ServerRegistry.h"
#include "TZelvanoServer.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// The server logs in under this pair in every test here, and roles.sql receives the name as its
// psql variable app, so the role that is created, the one that is granted and the one that logs in
// are the same.
const QString kAppRole = QStringLiteral("zelvano_app_test");
const QString kAppPassword = QStringLiteral("app_pw");

// Returns a closed connection, registered under name, with the owner's settings from the
// environment. The caller opens it and must let go of its handles and queries before it calls
// removeDatabase with that name.
QSqlDatabase ownerConnection(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(qEnvironmentVariable("ZELVANO_PG_HOST"));
    db.setPort(qEnvironmentVariableIntValue("ZELVANO_PG_PORT"));
    db.setDatabaseName(qEnvironmentVariable("ZELVANO_PG_DATABASE"));
    db.setUserName(qEnvironmentVariable("ZELVANO_PG_USER"));
    db.setPassword(qEnvironmentVariable("ZELVANO_PG_PASSWORD"));
    // Notices below warning level stay out of the test output.
    db.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
    return db;
}

// The owner runs the shipped script as an administrator does, with psql.
QString grantApplicationRole()
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // setProcessEnvironment replaces the whole environment, so the password is added to a copy of
    // the present one. With PGPASSWORD set, psql has no reason to stop at a password prompt nobody
    // would answer.
    env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("ZELVANO_PG_PASSWORD"));
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("ZELVANO_PG_HOST"),
                QStringLiteral("-p"), qEnvironmentVariable("ZELVANO_PG_PORT"), QStringLiteral("-U"),
                qEnvironmentVariable("ZELVANO_PG_USER"), QStringLiteral("-d"),
                qEnvironmentVariable("ZELVANO_PG_DATABASE"), QStringLiteral("-v"), QStringLiteral("app=") + kAppRole,
                QStringLiteral("-f"), QStringLiteral(ZELVANO_ROLES_SQL)});
    // A psql that cannot start, one still running after 60 seconds and one that ends with another
    // exit code than 0 all count as failures. errorString is appended because a psql that never
    // started wrote nothing to standard error, and an empty result means success to init.
    if (!psql.waitForFinished(60000) || psql.exitCode() != 0)
        return QString::fromUtf8(psql.readAllStandardError()) + psql.errorString();
    return {};
}

QString process(const QString &decision)
{
    try {
        DtmZelvano->Procesar(decision);
        return {};
    } catch (const std::exception &e) {
        return exceptionMessage(e);
    }
}

} // namespace

class tst_PostgresDeployment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decisionRuns();
    void refused_data();
    void refused();
    void tlsRefused_data();
    void tlsRefused();

private:
    DecisionFixture m_fixture;
    // Kept in a member because the lambda in init must return a server, where a QVERIFY2 cannot
    // return early. init checks it once setUp is back.
    QString m_grantError;
};

void tst_PostgresDeployment::initTestCase()
{
    // A skip here skips the whole test class, so the tests below need no check of their own.
    if (!ServerFixture::onPostgres())
        QSKIP("the roles are PostgreSQL's");
    {
        QSqlDatabase db = ownerConnection(QStringLiteral("roles"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // Roles belong to the PostgreSQL cluster, not to one database, so the role outlives the
        // schema and may be there from an earlier run. CREATE ROLE has no IF NOT EXISTS, hence the
        // DO block.
        QVERIFY2(q.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1')"
                                       " THEN CREATE ROLE %1 LOGIN PASSWORD '%2'; END IF; END $$")
                            .arg(kAppRole, kAppPassword)),
                 qPrintable(q.lastError().text()));
    }
    // Stands outside the block because Qt wants no QSqlDatabase or QSqlQuery left on a connection
    // when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("roles"));
}

void tst_PostgresDeployment::init()
{
    // Every connection of the module logs in as the application role, once
    // the schema that setUp loads anew has its grants.
    m_fixture.setUp([this](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        m_grantError = grantApplicationRole();
        TConnectionParams app = params;
        app.user = kAppRole;
        app.password = kAppPassword;
        return std::make_unique<TZelvanoServer>(app);
    });
    QVERIFY2(m_grantError.isEmpty(), qPrintable(m_grantError));
}

void tst_PostgresDeployment::cleanup()
{
    m_fixture.tearDown();
}

void tst_PostgresDeployment::decisionRuns()
{
    QVERIFY(m_fixture.goTo(1001));
    QCOMPARE(process(QStringLiteral("A")), QString());
    QCOMPARE(m_fixture.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1001"))
                 .value(QStringLiteral("EST_SOLI")).toString(),
             QStringLiteral("A"));
    QCOMPARE(m_fixture.rows(QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001")).size(), 1);
    QCOMPARE(m_fixture.rows(QStringLiteral("SELECT * FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001")).size(), 2);
    QCOMPARE(m_fixture.rows(QStringLiteral("SELECT * FROM GN_CONSE WHERE COD_EMPR = 1")).size(), 1);
}

void tst_PostgresDeployment::refused_data()
{
    // PostgreSQL checks privileges before it looks at rows or constraints, so an incomplete INSERT
    // or a table without rows is refused for the same reason as any other statement here.
    QTest::addColumn<QString>("statement");
    QTest::newRow("create a table") << "CREATE TABLE GN_OTRA (COD_EMPR INTEGER)";
    QTest::newRow("drop a table") << "DROP TABLE NM_RETCE";
    QTest::newRow("change a table") << "ALTER TABLE NM_TERET ADD COLUMN OTRA INTEGER";
    QTest::newRow("update a read table") << "UPDATE BI_EMPLE SET NOM_EMPL = 'X'";
    QTest::newRow("insert into a read table") << "INSERT INTO GN_USUAR (COD_USUA) VALUES ('INTRUSO')";
    QTest::newRow("delete a request") << "DELETE FROM NM_TERET";
    QTest::newRow("update a withdrawal") << "UPDATE NM_RETCE SET VAL_MONT = 0";
    QTest::newRow("delete a task") << "DELETE FROM WF_NHTAR";
    QTest::newRow("empty the counters") << "TRUNCATE GN_CONSE";
}

// Sends the statement on a plain connection of the application role, past the application server,
// so that the refusal is the database's own. init has run the grants by then.
void tst_PostgresDeployment::refused()
{
    QFETCH(QString, statement);
    {
        QSqlDatabase db = ownerConnection(QStringLiteral("app"));
        // The login is read when the connection opens, so replacing the owner's here is in time.
        db.setUserName(kAppRole);
        db.setPassword(kAppPassword);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(!q.exec(statement), qPrintable(statement));
        const QString error = q.lastError().databaseText();
        // A failed exec alone would also accept a misspelt table. PostgreSQL answers a missing
        // privilege with "permission denied" and DROP or ALTER on another role's table with "must
        // be owner".
        QVERIFY2(error.contains(QStringLiteral("permission denied")) || error.contains(QStringLiteral("must be owner")),
                 qPrintable(error));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("app"));
}

void tst_PostgresDeployment::tlsRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rootCert");
    QTest::addColumn<QString>("message");
    // An empty detail means that the message must carry no detail section: the setting was refused
    // before libpq had anything to report.
    QTest::addColumn<QString>("detail");
    QTest::newRow("unknown mode") << "verify" << "" << "El modo SSL de la base de datos (ZELVANO_DB_SSLMODE) no es "
                                                       "válido: \"verify\". Use disable, allow, prefer, require, "
                                                       "verify-ca, verify-full."
                                  << "";
    QTest::newRow("missing root certificate")
        << "verify-full" << "/nonexistent/root.crt"
        << "No se puede leer el certificado raíz de la base de datos (ZELVANO_DB_SSLROOTCERT): /nonexistent/root.crt"
        << "";
    QTest::newRow("verified against a server without TLS")
        << "verify-full" << "" << "No se pudo abrir la base de datos" << "server does not support SSL";
    QTest::newRow("required against a server without TLS")
        << "require" << "" << "No se pudo abrir la base de datos" << "server does not support SSL";
}

void tst_PostgresDeployment::tlsRefused()
{
    QFETCH(QString, mode);
    QFETCH(QString, rootCert);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    qputenv("ZELVANO_DB_SSLMODE", mode.toUtf8());
    qputenv("ZELVANO_DB_SSLROOTCERT", rootCert.toUtf8());
    TConnectionParams params;
    params.protocol = QStringLiteral("POSTGRESQL");
    params.connectionAlias = qEnvironmentVariable("ZELVANO_PG_DATABASE");
    params.server = qEnvironmentVariable("ZELVANO_PG_HOST") + u':' + qEnvironmentVariable("ZELVANO_PG_PORT");
    params.user = kAppRole;
    params.password = kAppPassword;
    QString raised;
    try {
        TZelvanoServer server(params);
    } catch (const EDatabaseError &e) {
        raised = exceptionMessage(e);
    }
    qunsetenv("ZELVANO_DB_SSLMODE");
    qunsetenv("ZELVANO_DB_SSLROOTCERT");
    QVERIFY2(raised.startsWith(message), qPrintable(raised));
    QVERIFY2(raised.contains(u"\nDetalle: ") == !detail.isEmpty() && raised.contains(detail), qPrintable(raised));
    QVERIFY2(!raised.contains(kAppPassword), qPrintable(raised));
}

QTEST_MAIN(tst_PostgresDeployment)
#include "tst_PostgresDeployment.moc"
