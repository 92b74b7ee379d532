// The application server against a real database: SQLite by default, the
// PostgreSQL fixture with ZELVANO_TEST_DB=postgres (in a schema of its own, so
// other tests on the same database are not disturbed). Every test starts from
// freshly created tables and the demo data.

#include "Exception.h"
#include "NaiveDateTime.h"
#include "ServerRegistry.h"
#include "TBulkGenerator.h"
#include "TDatabaseLocation.h"
#include "TDbConnection.h"
#include "TZelvanoDatabase.h"
#include "TZelvanoServer.h"
#include "TestPostgres.h"
#include "VZelvanoServer.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

// Lets a parameter list be a column of the test tables and be fetched from them.
Q_DECLARE_METATYPE(TParamList)

namespace {

// The module's fixed statement texts, exactly as it sends them.
const char kRequestQuery[] =
    " SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,         A.CAS_CONT, A.COD_EMPR, B.COD_RESP,         A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL,         A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,         A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA,         A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,         A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,         A.DIR_INMU, A.DES_CRIP, A.MOT_RECH,         A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,         BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,         A.FEC_ESCR                             FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE A.COD_EMPR = B.COD_EMPR    AND A.CAS_CONT = B.CAS_CONT    AND BI_EMPLE.COD_EMPR = B.COD_EMPR    AND BI_EMPLE.COD_EMPL = B.COD_RESP    AND B.RMT_CONT = 1 ";

// Left joins keep the requests that kRequestQuery loses. B.RMT_CONT = 1 stands in the join
// condition for that reason: in a WHERE clause it would drop the cases without a first task again.
// NOM_EMPL and APE_EMPL belong to the responsible of the task, DtfNomEmpl to the employee of the
// request. A lookup that finds no row gives null and the request stays.
const char kBaseQuery[] =
    "  SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,  A.CAS_CONT, A.COD_EMPR, B.COD_RESP,  A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL,  A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,  A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA,  A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,  A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,  A.DIR_INMU, A.DES_CRIP,   A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,  BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,  (SELECT CONCAT(CONCAT(BI_EMPLE.NOM_EMPL,' '), BI_EMPLE.APE_EMPL)  FROM BI_EMPLE WHERE COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS DtfNomEmpl,  (SELECT BI_EMPLE.COD_INTE  FROM BI_EMPLE WHERE COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS DtfCodInte,  MR.nom_reti AS DtfNomMotReti,  (SELECT NOM_ENTI FROM NM_ENTID NE WHERE NE.COD_EMPR = A.COD_EMPR AND NE.COD_ENTI = a.COD_ENTI AND NE.TIP_ENTI = 'AFC' AND NE.COD_SUCU = 0) as DtfEntidad,  (SELECT LOG_IDFL FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR AND GL.COD_EMPL = A.COD_EMPL AND GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = 'VZelvano' ) as DtfNroRadicado,  (SELECT LOG_USCO FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR AND GL.COD_EMPL = A.COD_EMPL AND GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = 'VZelvano' ) as DtfIndCont   FROM NM_TERET A   LEFT JOIN WF_NHTAR B ON A.COD_EMPR = B.COD_EMPR AND A.CAS_CONT = B.CAS_CONT AND   B.RMT_CONT = 1  LEFT JOIN BI_EMPLE  ON BI_EMPLE.COD_EMPR = B.COD_EMPR AND BI_EMPLE.COD_EMPL = B.COD_RESP  LEFT JOIN NM_MRETI  MR ON MR.COD_EMPR = A.COD_EMPR AND MR.COD_RETI = A.COD_RETI ";

// 24 columns but 21 markers, because SYSDATE, 'A' and TRUNC(SYSDATE) are written in the text.
// Values are bound by position, so a list for this statement follows the order of the markers, not
// of the columns.
const char kRetceInsert[] =
    "INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT,  COD_EMPR, COD_EMPL, NRO_CONT, NRO_CONS,  TIP_RETI, FEC_DOCU, FEC_LEGA, COD_RETI,  FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA,                       DES_CRIP, FNA_CESA,  NUM_CASO, NOM_FUNA, CAR_FUNA, RMT_PROA,   FEC_ESCR, MAT_INMO) VALUES (:P_ACT_USUA, SYSDATE, 'A', :P_CAS_CONT,         :P_COD_EMPR, :P_COD_EMPL, :P_NRO_CONT, :P_NRO_CONS,         :P_TIP_RETI, TRUNC(SYSDATE), :P_FEC_LEGA, :P_COD_RETI,         :P_FEC_VENC, :P_VAL_MONT, :P_NOM_BEPA, :P_IDE_BEPA,                                   :P_DES_CRIP, :P_FNA_CESA,         :P_NUM_CASO, :P_NOM_FUNA, :P_CAR_FUNA, :P_RMT_PROA,          :P_FEC_ESCR, :p_MAT_INMO)";

// 14 columns and 14 markers in the same order, so after the statement text at index 0 the value of
// column k sits at index k. Tests that overwrite single values of nhtarValues() count on this.
const char kNhtarInsert[] =
    "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR,                       CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,                       COD_PROC, COD_RESP, COD_EMPL, NRO_CONT,                       FEC_REGI, COD_ESTA) VALUES (:P_ACT_USUA, :P_ACT_HORA, :P_ACT_ESTA, :P_COD_EMPR,         :P_CAS_CONT, :P_RMT_CONT, :P_PAD_CONT, :P_COD_FLUJ,         :P_COD_PROC, :P_COD_RESP, :P_COD_EMPL, :P_NRO_CONT,         :P_FEC_REGI, :P_COD_ESTA) ";

// The declared type is separate from the value, so a Short parameter can be given as a plain int.
TParamValue param(const char *name, QMetaType::Type type, const QVariant &value)
{
    return TParamValue{QString::fromLatin1(name), type, value};
}

// Letter case is ignored because PostgreSQL returns unquoted names in small letters and SQLite as
// written. Returns -1 for a name the packet does not have.
int columnIndex(const TDataPacket &packet, const QString &name)
{
    for (int i = 0; i < packet.columns.size(); ++i) {
        if (packet.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A missing column or a row past the end gives an invalid QVariant, so a comparison fails instead
// of reading outside the packet. An invalid QVariant counts as null too; columnTypes() therefore
// checks the type of the null FEC_FINA as well.
QVariant value(const TDataPacket &packet, int row, const QString &name)
{
    const int i = columnIndex(packet, name);
    return i < 0 || row >= packet.rows.size() ? QVariant() : packet.rows.at(row).at(i);
}

// Every row of a packet, each as its values in column order.
QList<QVector<QVariant>> rowValues(const TPacketRows &rows)
{
    QList<QVector<QVariant>> result;
    for (int r = 0; r < rows.size(); ++r)
        result.append(rows.values(r));
    return result;
}

// Argument list for kNhtarInsert: the text, then its 14 values. The decision number fills
// RMT_CONT, PAD_CONT, COD_PROC and COD_ESTA, so tasks of one case with different decisions differ
// in RMT_CONT. ACT_HORA and FEC_REGI get the same instant, and the company is 1 unless a test
// overwrites index 4.
QVariantList nhtarValues(int caseNumber, int decision)
{
    const QDateTime now = QDateTime::currentDateTime();
    return {QString::fromLatin1(kNhtarInsert), QStringLiteral("AGOMEZ"), now, QStringLiteral("A"), 1,
            caseNumber, decision, decision, 7, decision, 79845123.0, 1032456789.0,
            QStringLiteral("CT-2019-045"), now, decision};
}

} // namespace

class tst_ZelvanoServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void providers_data();
    void providers();
    void workflowTaskOfTheServersCompany_data();
    void workflowTaskOfTheServersCompany();
    void openResultKeepsItsCompany();
    void columnTypes();
    void requestAndBaseQuery();
    void requestLookups();
    void requestLookupsInTheListsOrder_data();
    void requestLookupsInTheListsOrder();
    void offeredProviders();
    void packets();
    void packetsBetweenOtherCalls_data();
    void packetsBetweenOtherCalls();
    void decisionsBesideOpenLists();
    void closedListLetsGoOfItsSnapshot();
    void cursorHoldsOnlyWhatWasFetched();
    void damagedFileMidList();
    void moduleStatements_data();
    void moduleStatements();
    void refusedProviderText_data();
    void refusedProviderText();

    void generarRmt();
    void generarRmtRefusesUnknownNames_data();
    void generarRmtRefusesUnknownNames();
    void generarRmtConcurrent();
    void generarRmtNotGivenBack();

    void ejecutarSql_data();
    void ejecutarSql();
    void decisionInserts();
    void sysdateAndBoundDateTimes();

    void applyUpdate();
    void applyUpdateConflictWritesNothing();
    void applyUpdateRefuses_data();
    void applyUpdateRefuses();

    void bulkRequests();
    void dbinitAnalyzesAfterLoading();

    void transactionRollback();
    void transactionCommit();
    void unknownMethod();
    void failureInjector();
    void registration();
    void openErrors();

private:
    // Opens a connection of its own to the same database, so what it reads is what another client
    // would see.
    std::unique_ptr<TZelvanoServer> newServer(int company = 1) const
    {
        return std::make_unique<TZelvanoServer>(m_location, company);
    }
    // Runs on the DtsPTemporal provider and starts it over; a list still open on that provider
    // ends with the call.
    int count(TZelvanoServer &server, const QString &select, const TParamList &params = {});

    TDatabaseLocation m_location;
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the database file is closed by the time its
    // directory is removed.
    std::unique_ptr<TZelvanoServer> m_server;
};

void tst_ZelvanoServer::initTestCase()
{
    if (qEnvironmentVariable("ZELVANO_TEST_DB") == QLatin1StringView("postgres")) {
        m_location = TestPostgresLocation();
        {
            // Qt keeps connections by name and warns when one is removed while a QSqlDatabase
            // object still uses it. The inner block ends the life of db before removeDatabase() is
            // called.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("setup"));
            db.setHostName(m_location.host);
            db.setPort(m_location.port);
            db.setDatabaseName(m_location.database);
            db.setUserName(m_location.user);
            db.setPassword(m_location.password);
            // Keeps PostgreSQL's notice about an already existing schema out of the test output.
            db.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery(db).exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS zelvano_appserver"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        // Set only once the schema exists; the connections opened from m_location later on work
        // inside it.
        m_location.schema = QStringLiteral("zelvano_appserver");
    } else {
        QVERIFY(m_dir.isValid());
        // Only names the file. It comes into being in init(), when the tables are created.
        m_location = TDatabaseLocation::sqlite(m_dir.filePath(QStringLiteral("zelvano.db")));
    }
}

void tst_ZelvanoServer::init()
{
    // The old server goes first: a transaction or a cursor that a failed test left open on its
    // connection could block the tables from being created again.
    m_server.reset();
    TZelvanoDatabase::createSchema(m_location);
    TZelvanoDatabase::loadSeed(m_location);
    // Comes after the tables, since a server refuses an SQLite file that does not exist, as
    // openErrors() shows.
    m_server = newServer();
}

int tst_ZelvanoServer::count(TZelvanoServer &server, const QString &select, const TParamList &params)
{
    // Asks for the whole result (-1) from its start (true) and counts the rows received, so the
    // statement has to be a SELECT of rows; a SELECT COUNT(*) would always give 1.
    return server.AS_GetRecords(QStringLiteral("DtsPTemporal"), -1, true, select, params).rows.size();
}

void tst_ZelvanoServer::providers_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<TParamList>("params");
    // The expected column names in capitals and in the order of the packet. The columns "first"
    // and "last" below hold the value of "field" in the first and last row, which is the same
    // value when there is one row.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("last");

    QTest::newRow("DtsPBiEmple")
        << "DtsPBiEmple"
        << TParamList{param("P_COD_EMPR", QMetaType::Short, 1), param("P_COD_EMPL", QMetaType::Double, 1032456789.0)}
        << QStringList{"NOM_EMPL", "APE_EMPL", "COD_INTE"} << 1 << "APE_EMPL" << QVariant("Muñoz Rincón")
        << QVariant("Muñoz Rincón");
    QTest::newRow("DtsPBiEmple restricted to the company")
        << "DtsPBiEmple"
        << TParamList{param("P_COD_EMPR", QMetaType::Short, 1), param("P_COD_EMPL", QMetaType::Double, 80123456.0)}
        << QStringList{"NOM_EMPL", "APE_EMPL", "COD_INTE"} << 1 << "APE_EMPL" << QVariant("Ordóñez Quiñones")
        << QVariant("Ordóñez Quiñones");
    QTest::newRow("DtsPGnWebse")
        << "DtsPGnWebse" << TParamList{param("P_COD_EMPR", QMetaType::Short, 1)}
        << QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "TIP_SERV", "WES_WSDL", "WES_URLU",
                       "WES_SERV", "WES_PEUR", "BDE_SERV", "BDE_NOBD", "BDE_USER", "BDE_PASS", "BDE_MOTO",
                       "CAS_CONT", "EMP_CODA", "MAN_CONT", "MAN_PROX", "RUT_CONT", "DIR_PROX"}
        << 1 << "WES_URLU" << QVariant("http://127.0.0.1:8095/")
        << QVariant("http://127.0.0.1:8095/");
    // The user code is sent in small letters, while the other tests write it in capitals; the
    // lookup has to find it all the same.
    QTest::newRow("DtsPGnUsuari in another letter case")
        << "DtsPGnUsuari" << TParamList{param("P_COD_USUA", QMetaType::QString, "agomez")}
        << QStringList{"COD_EMPL", "USU_WIND"} << 1 << "COD_EMPL" << QVariant(79845123.0) << QVariant(79845123.0);
    QTest::newRow("DtsPWfNhtar first task first")
        << "DtsPWfNhtar" << TParamList{param("P_CAS_CONT", QMetaType::Int, 1004)}
        << QStringList{"CAS_CONT", "COD_RESP", "COD_FLUJ"} << 2 << "COD_RESP" << QVariant(52345678.0)
        << QVariant(52345678.0);
    // With 0 rows the two expected values are not compared, but the columns are: an empty packet
    // still has to describe its fields.
    QTest::newRow("DtsPWfNhtar case without task")
        << "DtsPWfNhtar" << TParamList{param("P_CAS_CONT", QMetaType::Int, 1005)}
        << QStringList{"CAS_CONT", "COD_RESP", "COD_FLUJ"} << 0 << "COD_RESP" << QVariant() << QVariant();
    QTest::newRow("DtsPNmEntid head office fund only")
        << "DtsPNmEntid"
        << TParamList{param("P_COD_EMPR", QMetaType::Short, 1), param("P_COD_ENTI", QMetaType::Short, 10)}
        << QStringList{"NOM_ENTI"} << 1 << "NOM_ENTI" << QVariant("Fondo Nacional del Ahorro")
        << QVariant("Fondo Nacional del Ahorro");
    QTest::newRow("DtsPNmMreti")
        << "DtsPNmMreti"
        << TParamList{param("P_COD_EMPR", QMetaType::Short, 1), param("P_COD_RETI", QMetaType::QString, "REM")}
        << QStringList{"NOM_RETI"} << 1 << "NOM_RETI" << QVariant("Remodelación de vivienda")
        << QVariant("Remodelación de vivienda");
    QTest::newRow("DtsPGnInfno")
        << "DtsPGnInfno"
        << TParamList{param("P_COD_EMPR", QMetaType::Short, 1), param("P_COD_PROG", QMetaType::QString, "VZelvano"),
                      param("P_TIP_MAIL", QMetaType::QString, "RZ")}
        << QStringList{"COD_EMPR", "COD_PROG", "ASU_NTOM", "CUE_RPOM", "COR_EMPL", "TIP_MAIL"} << 1 << "ASU_NTOM"
        << QVariant("Rechazo de su solicitud de retiro de cesantías")
        << QVariant("Rechazo de su solicitud de retiro de cesantías");
    // This provider names its parameter COD_EMPR without the P_ in front, unlike those above; the
    // names have to match what the provider's text uses.
    QTest::newRow("DtsPNmPlaca")
        << "DtsPNmPlaca" << TParamList{param("COD_EMPR", QMetaType::Short, 1)}
        << QStringList{"NOM_FUAU", "CAR_FUAU"} << 1 << "NOM_FUAU" << QVariant("Carolina Quintero Ávila")
        << QVariant("Carolina Quintero Ávila");
    QTest::newRow("DtsPNmPlaca none for the company")
        << "DtsPNmPlaca" << TParamList{param("COD_EMPR", QMetaType::Short, 2)}
        << QStringList{"NOM_FUAU", "CAR_FUAU"} << 0 << "NOM_FUAU" << QVariant() << QVariant();
    // The values 1 and 3 at the two ends of three rows check the order, so a client can take the
    // last row as the latest.
    QTest::newRow("DtsPNmProar ordered, last is latest")
        << "DtsPNmProar"
        << TParamList{param("COD_EMPR", QMetaType::Short, 1), param("COD_RESP", QMetaType::Double, 79845123.0)}
        << QStringList{"RMT_PROA", "INI_PRTI"} << 3 << "RMT_PROA" << QVariant(1) << QVariant(3);
}

void tst_ZelvanoServer::providers()
{
    QFETCH(QString, provider);
    QFETCH(TParamList, params);
    QFETCH(QStringList, fields);
    QFETCH(int, rows);
    QFETCH(QString, field);
    QFETCH(QVariant, first);
    QFETCH(QVariant, last);

    // A command text sent to a provider with a text of its own is ignored.
    const TDataPacket packet =
        m_server->AS_GetRecords(provider, -1, true, QStringLiteral("SELECT * FROM GN_USUAR"), params);
    // The number is compared before the names, so the loop below cannot run past the columns of
    // the packet.
    QCOMPARE(packet.columns.size(), fields.size());
    // PostgreSQL gives the names in small letters, hence the conversion before the comparison.
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(packet.columns.at(i).name.toUpper(), fields.at(i));
    QCOMPARE(packet.rows.size(), rows);
    // A request for the whole result must say that nothing is left, even when the result is empty.
    QVERIFY(packet.eof);
    if (rows > 0) {
        QCOMPARE(value(packet, 0, field), first);
        QCOMPARE(value(packet, rows - 1, field), last);
    }
}

// Companies number their cases independently, and the workflow data set
// names only the case: the task read is the one of the company the server
// answers for (the one it was opened for, or the one the client sent since),
// whatever company the query's parameters name. Here 1001 is a case of
// company 2 as well, with its own responsible and flow.
void tst_ZelvanoServer::workflowTaskOfTheServersCompany_data()
{
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("responsible");
    QTest::addColumn<int>("flow");

    QTest::newRow("company 1") << 1 << 1 << 1 << 79845123.0 << 7;
    QTest::newRow("company 2") << 2 << 2 << 1 << 71234567.0 << 9;
    QTest::newRow("company 3, without the case") << 3 << 3 << 0 << 0.0 << 0;
    QTest::newRow("opened for 1, company 2 sent") << 1 << 2 << 1 << 71234567.0 << 9;
    QTest::newRow("opened for 2, company 1 sent") << 2 << 1 << 1 << 79845123.0 << 7;
    QTest::newRow("opened for 1, company 3 sent") << 1 << 3 << 0 << 0.0 << 0;
}

void tst_ZelvanoServer::workflowTaskOfTheServersCompany()
{
    QFETCH(int, opened);
    QFETCH(int, company);
    QFETCH(int, rows);
    QFETCH(double, responsible);
    QFETCH(int, flow);

    QVariantList task = nhtarValues(1001, 1);
    task[4] = 2;             // COD_EMPR
    task[8] = 9;             // COD_FLUJ
    task[10] = 71234567.0;   // COD_RESP
    QVariantList args{QVariant(task), QVariant(), QString()};
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), args), QVariant(0));

    const std::unique_ptr<TZelvanoServer> server = newServer(opened);
    if (company != opened)
        server->AS_SetCompany(company);
    const TDataPacket packet = server->AS_GetRecords(
        QStringLiteral("DtsPWfNhtar"), -1, true, QString(),
        {param("P_CAS_CONT", QMetaType::Int, 1001), param("EMPRESA_CONEXION", QMetaType::Short, 1)});
    QCOMPARE(packet.rows.size(), rows);
    if (rows > 0) {
        QCOMPARE(value(packet, 0, QStringLiteral("COD_RESP")).toDouble(), responsible);
        QCOMPARE(value(packet, 0, QStringLiteral("COD_FLUJ")).toInt(), flow);
    }
}

// The rest of a result read a packet at a time is the rest of the query that
// ran: a company sent meanwhile holds from the next query on. Case 1003 has
// two workflow rows in company 1 and none in company 2.
void tst_ZelvanoServer::openResultKeepsItsCompany()
{
    const TParamList caseNumber{param("P_CAS_CONT", QMetaType::Int, 1003)};
    const QString history = QStringLiteral("DtsPWfHistorial");
    QCOMPARE(m_server->AS_GetRecords(history, 1, true, QString(), caseNumber).rows.size(), 1);
    m_server->AS_SetCompany(2);
    const TDataPacket rest = m_server->AS_GetRecords(history, 1, false, QString(), caseNumber);
    QCOMPARE(rest.rows.size(), 1);
    QCOMPARE(value(rest, 0, QStringLiteral("DES_ESTA")).toString(), QStringLiteral("Pendiente"));
    QCOMPARE(m_server->AS_GetRecords(history, -1, true, QString(), caseNumber).rows.size(), 0);
}

void tst_ZelvanoServer::columnTypes()
{
    // kRequestQuery ends inside its WHERE clause, so a further condition can simply be appended.
    // One known row is enough to check types and values.
    const TDataPacket packet = m_server->AS_GetRecords(
        QStringLiteral("DtsPNmTeret"), -1, true,
        QString::fromLatin1(kRequestQuery) + QStringLiteral(" AND A.CAS_CONT = :P_CAS"),
        {param("P_CAS", QMetaType::Int, 1001)});
    QCOMPARE(packet.rows.size(), 1);
    // The size is the declared length of a text column and 0 for other types; MOT_RECH is text
    // with size 0, a column without a declared length. "fixed" separates fixed-length text such as
    // ACT_ESTA from text of varying length.
    struct TExpected
    {
        const char *name;
        QMetaType::Type type;
        int size;
        bool fixed;
    };
    const TExpected expected[] = {
        {"ACT_USUA", QMetaType::QString, 8, false}, {"ACT_HORA", QMetaType::QDateTime, 0, false},
        {"ACT_ESTA", QMetaType::QString, 1, true},  {"CAS_CONT", QMetaType::Int, 0, false},
        {"COD_EMPR", QMetaType::Short, 0, false},   {"COD_RESP", QMetaType::Double, 0, false},
        {"NRO_CONT", QMetaType::QString, 12, false}, {"MOT_RECH", QMetaType::QString, 0, false},
        {"NOM_EMPL", QMetaType::QString, 25, false}, {"FEC_ESCR", QMetaType::QDateTime, 0, false},
    };
    for (const TExpected &e : expected) {
        const int i = columnIndex(packet, QLatin1StringView(e.name));
        // Stops at a missing column, because the -1 would otherwise be used as an index in the
        // next step.
        QVERIFY2(i >= 0, e.name);
        const TProviderColumn &c = packet.columns.at(i);
        QVERIFY2(c.type == e.type, e.name);
        QVERIFY2(c.size == e.size, e.name);
        QVERIFY2(c.fixed == e.fixed, e.name);
    }
    // The stored date-times have to come back to the second and without a shift of time zone, so
    // they are compared with naive values.
    QCOMPARE(value(packet, 0, "ACT_HORA"), QVariant(NaiveDateTime(QDate(2024, 5, 2), QTime(8, 31, 12))));
    QCOMPARE(value(packet, 0, "FEC_ESCR"), QVariant(NaiveDateTime(QDate(2024, 4, 26), QTime(15, 45))));
    // A null has to keep the type of its column: FEC_FINA is empty here and still a date-time.
    QCOMPARE(value(packet, 0, "FEC_FINA").metaType().id(), QMetaType::QDateTime);
    QVERIFY(value(packet, 0, "FEC_FINA").isNull());
    QCOMPARE(value(packet, 0, "COD_EMPL"), QVariant(1032456789.0));
    QCOMPARE(value(packet, 0, "EST_SOLI"), QVariant("P"));
}

void tst_ZelvanoServer::requestAndBaseQuery()
{
    // A set of case numbers, because the query orders nothing and the test must not depend on the
    // order in which the rows come.
    auto cases = [](const TDataPacket &packet) {
        QSet<int> result;
        for (int r = 0; r < packet.rows.size(); ++r)
            result.insert(value(packet, r, "CAS_CONT").toInt());
        return result;
    };
    const TDataPacket request =
        m_server->AS_GetRecords(QStringLiteral("DtsPNmTeret"), -1, true, QString::fromLatin1(kRequestQuery), {});
    QCOMPARE(request.columns.size(), 30);
    // Inner joins: no first task (1005) or no responsible's employee row (1006).
    QCOMPARE(cases(request), (QSet<int>{1001, 1002, 1003, 1004, 1007, 1008, 1009, 2001, 2002, 3001}));

    const TDataPacket base =
        m_server->AS_GetRecords(QStringLiteral("DtsPNmTeret"), -1, true, QString::fromLatin1(kBaseQuery), {});
    QCOMPARE(base.columns.size(), 34);
    // For QSet, + is the union. The two cases that the inner joins leave out come back, which
    // makes the 12 requests of the seed.
    QCOMPARE(cases(base), cases(request) + QSet<int>({1005, 1006}));
    // Rows are picked by case number, not by position. A case that were missing has already failed
    // the comparison of the sets, so none of the branches can be skipped unnoticed.
    for (int r = 0; r < base.rows.size(); ++r) {
        const int caseNumber = value(base, r, "CAS_CONT").toInt();
        if (caseNumber == 1002) {
            // The employee of the request, put together by the nested CONCAT, is another person
            // than the responsible whose NOM_EMPL is checked at the end of this branch.
            QCOMPARE(value(base, r, "DtfNomEmpl").toString(), QStringLiteral("Ángela María Castaño Peñaloza"));
            QCOMPARE(value(base, r, "DtfCodInte").toString(), QStringLiteral("E-1046"));
            QCOMPARE(value(base, r, "DtfNomMotReti").toString(), QStringLiteral("Educación superior"));
            QCOMPARE(value(base, r, "DtfEntidad").toString(), QStringLiteral("Porvenir Cesantías"));
            QCOMPARE(value(base, r, "DtfNroRadicado").toString(), QStringLiteral("RAD-2024-000152"));
            QCOMPARE(value(base, r, "DtfIndCont").toString(), QStringLiteral("S"));
            QCOMPARE(value(base, r, "NOM_EMPL").toString(), QStringLiteral("Andrés Felipe"));
        } else if (caseNumber == 1006) {
            // The task exists and names its responsible, but no employee row matches: COD_RESP has
            // a value and the name is null.
            QVERIFY(value(base, r, "NOM_EMPL").isNull());
            QCOMPARE(value(base, r, "COD_RESP"), QVariant(99999999.0));
        } else if (caseNumber == 1009) {
            // toString() turns a null into an empty text, so this accepts either one; the two
            // checks below insist on null.
            QVERIFY(value(base, r, "DtfNomEmpl").toString().isEmpty());
            QVERIFY(value(base, r, "DtfNomMotReti").isNull());
            QVERIFY(value(base, r, "DtfNroRadicado").isNull());
        }
    }
}

// The request list with its lookups: the rows of the client's list (in an
// order of the database's choosing, as the list has none), each with its
// columns in their order, then each lookup's columns under its tag, found in
// the company the call names. A list that ends in a comment still closes.
void tst_ZelvanoServer::requestLookups()
{
    const QString list = QString::fromLatin1(kRequestQuery) + QStringLiteral(" AND A.COD_EMPR = 1 -- la empresa");
    const QStringList lookups{"SOL_NOM_EMPL", "SOL_APE_EMPL", "SOL_COD_INTE", "ENT_NOM_ENTI", "RET_NOM_RETI",
                              "REG_LOG_IDFL", "REG_LOG_USCO"};
    const TDataPacket plain = m_server->AS_GetRecords(QStringLiteral("DtsPNmTeret"), -1, true, list, {});
    const auto lookedUp = [&](int company) {
        m_server->AS_SetCompany(company);
        const TDataPacket sent = m_server->AS_GetRecords(QStringLiteral("DtsPNmTeretCalc"), -1, true, list, {});
        QMap<QString, QVariant> of1002;
        QStringList names;
        for (const TProviderColumn &column : sent.columns)
            names << column.name.toUpper();
        const QStringList plainNames = [&plain] {
            QStringList n;
            for (const TProviderColumn &column : plain.columns)
                n << column.name.toUpper();
            return n;
        }();
        if (names != plainNames + lookups) {
            qWarning("columns %s", qPrintable(names.join(u',')));
            return of1002;
        }
        const auto byCase = [&plain](const TDataPacket &packet) {
            QMap<int, QVector<QVariant>> rows;
            for (int r = 0; r < packet.rows.size(); ++r)
                rows.insert(value(packet, r, "CAS_CONT").toInt(), packet.rows.values(r).mid(0, plain.columns.size()));
            return rows;
        };
        if (byCase(sent) != byCase(plain) || sent.rows.size() != plain.rows.size()) {
            qWarning("other rows than the list's");
            return of1002;
        }
        for (int r = 0; r < sent.rows.size(); ++r) {
            if (value(sent, r, "CAS_CONT").toInt() == 1002)
                for (const QString &name : lookups)
                    of1002.insert(name, value(sent, r, name));
        }
        return of1002;
    };
    QCOMPARE(plain.rows.size(), 7);
    QCOMPARE(lookedUp(1), (QMap<QString, QVariant>{{"SOL_NOM_EMPL", "Ángela María"},
                                                   {"SOL_APE_EMPL", "Castaño Peñaloza"},
                                                   {"SOL_COD_INTE", "E-1046"},
                                                   {"ENT_NOM_ENTI", "Porvenir Cesantías"},
                                                   {"RET_NOM_RETI", "Educación superior"},
                                                   {"REG_LOG_IDFL", "RAD-2024-000152"},
                                                   {"REG_LOG_USCO", "S"}}));

    // Company 2 has a row of its own for 1002's applicant and its own fund
    // 20, and neither the reason nor the registry entry.
    QVariantList insert{QVariantList{QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL,"
                                                    " COD_INTE) VALUES (2, 1020304050, 'Ángela', 'Castaño (Norte)',"
                                                    " 'N-1046')")},
                      QVariant(), QString()};
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), insert).toInt(), 0);
    QCOMPARE(lookedUp(2), (QMap<QString, QVariant>{{"SOL_NOM_EMPL", "Ángela"},
                                                   {"SOL_APE_EMPL", "Castaño (Norte)"},
                                                   {"SOL_COD_INTE", "N-1046"},
                                                   {"ENT_NOM_ENTI", "Porvenir Cesantías"},
                                                   {"RET_NOM_RETI", QVariant(QMetaType::fromType<QString>())},
                                                   {"REG_LOG_IDFL", QVariant(QMetaType::fromType<QString>())},
                                                   {"REG_LOG_USCO", QVariant(QMetaType::fromType<QString>())}}));
}

// The list with its lookups comes in the order the list asks for, as the
// list alone does: the order goes around the joins, where a sub-query's would
// be lost. An order the wrapping query cannot name is refused, so that the
// client reads the list without its lookups rather than out of order.
void tst_ZelvanoServer::requestLookupsInTheListsOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("refused");
    QTest::newRow("newest case first") << QStringLiteral(" ORDER BY A.CAS_CONT DESC") << false;
    QTest::newRow("amount, then case") << QStringLiteral(" ORDER BY A.VAL_MONT, A.CAS_CONT") << false;
    QTest::newRow("responsible's name, bare column")
        << QStringLiteral("\nORDER BY  NOM_EMPL desc , A.CAS_CONT asc") << false;
    QTest::newRow("nulls last") << QStringLiteral(" ORDER BY A.COD_RETI DESC NULLS LAST, A.CAS_CONT") << false;
    QTest::newRow("an expression") << QStringLiteral(" ORDER BY A.VAL_MONT * 2") << true;
    QTest::newRow("a column not selected") << QStringLiteral(" ORDER BY B.RMT_CONT, A.CAS_CONT") << true;
}

void tst_ZelvanoServer::requestLookupsInTheListsOrder()
{
    QFETCH(QString, order);
    QFETCH(bool, refused);
    const QString list = QString::fromLatin1(kRequestQuery) + QStringLiteral(" AND A.COD_EMPR = 1") + order;
    const auto cases = [](const TDataPacket &packet) {
        QList<int> numbers;
        for (int r = 0; r < packet.rows.size(); ++r)
            numbers << value(packet, r, "CAS_CONT").toInt();
        return numbers;
    };
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 m_server->AS_GetRecords(QStringLiteral("DtsPNmTeretCalc"), -1, true, list, {}));
        return;
    }
    const QList<int> plain = cases(m_server->AS_GetRecords(QStringLiteral("DtsPNmTeret"), -1, true, list, {}));
    QCOMPARE(plain.size(), 7);
    QCOMPARE(cases(m_server->AS_GetRecords(QStringLiteral("DtsPNmTeretCalc"), -1, true, list, {})), plain);
}

// The server offers every provider of its catalog, the request list with
// its lookups among them.
void tst_ZelvanoServer::offeredProviders()
{
    const QStringList offered = m_server->AS_GetProviderNames();
    for (const char *name : {"DtsPNmTeret", "DtsPNmTeretCalc", "DtsPBiEmple", "DtsPGnWebse", "DtsPGnUsuari",
                             "DtsPWfNhtar", "DtsPNmEntid", "DtsPTemporal", "DtsPNmMreti", "DtsPGnInfno", "DtsPNmPlaca",
                             "DtsPNmProar", "DtsPNmAvpen", "DtsPNmAvpenPend", "DtsPWfHistorial",
                             "DtsPNmTeretEstados", "DtsPNmTeretEspera", "DtsPNmTeretAntigua"})
        QVERIFY2(offered.contains(QLatin1String(name)), name);
    QCOMPARE(offered.size(), 18);
}

void tst_ZelvanoServer::packets()
{
    const QString provider = QStringLiteral("DtsPNmTeret");
    // With an empty text the provider runs a request query of its own, here with 30 columns and 10
    // rows. Read 4 at a time that makes packets of 4, 4 and 2.
    TDataPacket p = m_server->AS_GetRecords(provider, 4, true, QString(), {});
    QCOMPARE(p.rows.size(), 4);
    QVERIFY(!p.eof);
    const int firstCase = value(p, 0, "CAS_CONT").toInt();
    p = m_server->AS_GetRecords(provider, 4, false, QString(), {});
    QCOMPARE(p.rows.size(), 4);
    QVERIFY(!p.eof);
    p = m_server->AS_GetRecords(provider, 4, false, QString(), {});
    QCOMPARE(p.rows.size(), 2);
    // The end is told together with the last rows, so the client needs no extra call to find out.
    QVERIFY(p.eof);
    // Asking again after the end is allowed: no rows, eof still set, and the columns still
    // described.
    p = m_server->AS_GetRecords(provider, 4, false, QString(), {});
    QCOMPARE(p.rows.size(), 0);
    QVERIFY(p.eof);
    QCOMPARE(p.columns.size(), 30);
    // Another provider's cursor does not disturb this one; a reset starts over.
    m_server->AS_GetRecords(QStringLiteral("DtsPNmPlaca"), -1, true, QString(),
                            {param("COD_EMPR", QMetaType::Short, 1)});
    p = m_server->AS_GetRecords(provider, 10, true, QString(), {});
    QCOMPARE(p.rows.size(), 10);
    // Exactly as many rows as exist were asked for, and eof is set already; a full packet does not
    // by itself mean that more will follow.
    QVERIFY(p.eof);
    QCOMPARE(value(p, 0, "CAS_CONT").toInt(), firstCase);
}

// What a list read a packet at a time returns while the same server answers
// other calls between its packets: exactly the rows it returns alone, in the
// same order, with the same values, as the database held them at the open.
void tst_ZelvanoServer::packetsBetweenOtherCalls_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("a lookup") << "lookup";
    QTest::newRow("a write outside a transaction") << "write";
    QTest::newRow("a decision's transaction") << "transaction";
    QTest::newRow("a second list in packets") << "second list";
    QTest::newRow("a refused query in packets") << "refused";
    QTest::newRow("a lookup, the list inside a transaction") << "lookup in a transaction";
}

void tst_ZelvanoServer::packetsBetweenOtherCalls()
{
    QFETCH(QString, between);
    // The seed gives the list 10 rows and the generator adds 150, so in packets of 25 the list
    // takes seven: six full ones and one of 10.
    TBulkGenerator::generate(m_location, 150);
    const QString list = QString::fromLatin1(kRequestQuery);
    const QString second = QStringLiteral("SELECT CAS_CONT, NRO_CONT FROM NM_TERET WHERE COD_EMPR = 1 ORDER BY CAS_CONT");
    // Opens the list with its text and goes on with reset off and no text, as a client does. The
    // step runs between two packets and not after the last one: seven packets mean six steps.
    const auto inPackets = [](TZelvanoServer &server, const char *provider, const QString &text, int size,
                              const std::function<void()> &step) {
        QList<QVector<QVariant>> rows;
        TDataPacket p = server.AS_GetRecords(QString::fromLatin1(provider), size, true, text, {});
        rows += rowValues(p.rows);
        while (!p.eof) {
            step();
            p = server.AS_GetRecords(QString::fromLatin1(provider), size, false, QString(), {});
            rows += rowValues(p.rows);
        }
        return rows;
    };
    // The reference is read on a separate server with nothing in between, so m_server starts the
    // real run without having read anything.
    const QList<QVector<QVariant>> alone = inPackets(*newServer(), "DtsPNmTeret", list, 25, [] {});
    QCOMPARE(alone.size(), 160);
    QList<QVector<QVariant>> secondRows;
    bool secondOpen = false;
    int step = 0;
    // One call of another kind between two packets. The checks inside leave only the lambda when
    // they fail; the failure is still recorded for the test.
    const auto other = [&] {
        ++step;
        QVariantList none;
        // The prefix matches both lookup rows of the table; they differ only in whether the list
        // runs inside a transaction.
        if (between.startsWith(QLatin1StringView("lookup"))) {
            QCOMPARE(m_server->AS_GetRecords(QStringLiteral("DtsPNmPlaca"), -1, true, QString(),
                                             {param("COD_EMPR", QMetaType::Short, 1)}).rows.size(), 1);
        } else if (between == QLatin1StringView("write")) {
            // The step number makes a new case each time, so the inserts never collide on their
            // key. The cases from 5001 on belong to no request, and the list must not change
            // through them.
            QVariantList insert{nhtarValues(5000 + step, 2), QVariant(), QString()};
            QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), insert), QVariant(0));
        } else if (between == QLatin1StringView("transaction")) {
            m_server->Invoke(QStringLiteral("IniciarTransaccion"), none);
            QVariantList insert{nhtarValues(6000 + step, 3), QVariant(), QString()};
            QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), insert), QVariant(0));
            // Counted before the commit: the server sees the rows committed in earlier steps and
            // its own open insert, which together make one per step.
            QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT > 6000")), step);
            m_server->Invoke(QStringLiteral("ConfirmarTransaccion"), none);
        } else if (between == QLatin1StringView("second list")) {
            // Only the first call resets; the later ones continue the second list, so two lists
            // are open on one server and move forward in turn.
            const TDataPacket p = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), 7, !secondOpen, second, {});
            secondOpen = true;
            secondRows += rowValues(p.rows);
        } else {
            // A query that fails while it is being opened on another provider must leave the open
            // list intact.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), 7, true,
                                        QStringLiteral("SELECT NO_EXISTE FROM NM_TERET"), {}));
        }
    };
    // Inside the client's transaction the list sees the transaction's own
    // writes: it is read on the server's own connection.
    const bool inTransaction = between.endsWith(QLatin1StringView("in a transaction"));
    QVariantList none;
    if (inTransaction)
        m_server->Invoke(QStringLiteral("IniciarTransaccion"), none);
    QCOMPARE(inPackets(*m_server, "DtsPNmTeret", list, 25, other), alone);
    if (inTransaction)
        m_server->Invoke(QStringLiteral("ConfirmarTransaccion"), none);
    // Guards against a run that proves nothing: if the list came in one packet, no other call
    // would have been made in between.
    QVERIFY(step >= 6);
    if (between == QLatin1StringView("second list")) {
        const TDataPacket whole = newServer()->AS_GetRecords(QStringLiteral("DtsPTemporal"), -1, true, second, {});
        // The second list is not read to its end, so it is compared with the beginning of the
        // whole result. After six steps that is 42 rows.
        QCOMPARE(secondRows, rowValues(whole.rows).mid(0, secondRows.size()));
        QCOMPARE(secondRows.size(), 7 * step);
    }
    // Counted once more after the list has ended, to show that the commits made between the
    // packets have lasted.
    if (between == QLatin1StringView("transaction"))
        QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT > 6000")), step);
}

// Two approvers on one database, each with the request list open half-read:
// each decides while the other's list is open and after the other decided,
// and each list then reads on to its end as it was when it opened. On SQLite
// an open read of the list holds a snapshot of the file, and a connection
// holding a snapshot older than another's commit can never begin to write.
void tst_ZelvanoServer::decisionsBesideOpenLists()
{
    TBulkGenerator::generate(m_location, 150);
    const QString list = QString::fromLatin1(kRequestQuery);
    const QString provider = QStringLiteral("DtsPNmTeret");
    const QList<QVector<QVariant>> alone =
        rowValues(newServer()->AS_GetRecords(provider, -1, true, list, {}).rows);
    std::unique_ptr<TZelvanoServer> other = newServer();
    TZelvanoServer *approvers[] = {m_server.get(), other.get()};
    QList<QVector<QVariant>> read[2];
    for (int i = 0; i < 2; ++i) {
        const TDataPacket first = approvers[i]->AS_GetRecords(provider, 25, true, list, {});
        QVERIFY(!first.eof);
        read[i] = rowValues(first.rows);
    }
    const auto decide = [](TZelvanoServer &server, int caseNumber) {
        QVariantList none;
        server.Invoke(QStringLiteral("IniciarTransaccion"), none);
        QVariantList insert{nhtarValues(caseNumber, 3), QVariant(), QString()};
        QCOMPARE(server.Invoke(QStringLiteral("EjecutarSQL"), insert), QVariant(0));
        server.Invoke(QStringLiteral("ConfirmarTransaccion"), none);
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i) {
            const int caseNumber = 7000 + 2 * round + i;
            try {
                decide(*approvers[i], caseNumber);
            } catch (const EDatabaseError &e) {
                QFAIL(qPrintable(QStringLiteral("case %1: %2").arg(caseNumber).arg(e.Message())));
            }
            if (QTest::currentTestFailed())
                return;
        }
    }
    for (int i = 0; i < 2; ++i) {
        TDataPacket p;
        do {
            p = approvers[i]->AS_GetRecords(provider, 25, false, QString(), {});
            read[i] += rowValues(p.rows);
        } while (!p.eof);
        QCOMPARE(read[i], alone);
    }
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT >= 7000")), 4);
}

// On SQLite a list closed before its end lets go of the snapshot its open
// statement held: the write-ahead log is then copied back into the file
// whole, instead of growing with every write while the approver has the
// list closed.
void tst_ZelvanoServer::closedListLetsGoOfItsSnapshot()
{
    if (m_location.kind != TDbDriver::Sqlite)
        QSKIP("The write-ahead log is SQLite's");
    TBulkGenerator::generate(m_location, 150);
    const QString provider = QStringLiteral("DtsPNmTeret");
    QVERIFY(!m_server->AS_GetRecords(provider, 25, true, QString::fromLatin1(kRequestQuery), {}).eof);
    QVariantList insert{nhtarValues(7100, 3), QVariant(), QString()};
    QCOMPARE(newServer()->Invoke(QStringLiteral("EjecutarSQL"), insert), QVariant(0));
    TDbConnection observer(m_location);
    // Frames in the log, frames copied into the file.
    const auto checkpoint = [&observer] {
        QSqlQuery q(observer.db());
        if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !q.next())
            return qMakePair(-1, -2);
        return qMakePair(q.value(1).toInt(), q.value(2).toInt());
    };
    const auto open = checkpoint();
    QVERIFY2(open.second < open.first, "the open list holds no snapshot: the test shows nothing");
    QCOMPARE(m_server->AS_GetRecords(provider, 0, true, QString(), {}).rows.size(), 0);
    const auto closed = checkpoint();
    QVERIFY(closed.first > 0);
    QCOMPARE(closed.second, closed.first);
}

// On PostgreSQL a list read a packet at a time stays on the server as a
// cursor: the server computes the rows fetched so far and no more (each row
// computed takes an advisory lock, which another session sees), shows the
// cursor among its own, and drops it with its transaction when the list is
// closed or queried again.
void tst_ZelvanoServer::cursorHoldsOnlyWhatWasFetched()
{
    if (m_location.kind != TDbDriver::Postgres)
        QSKIP("SQLite steps its own result row by row");
    const QString computed = QStringLiteral(
        "SELECT N, pg_try_advisory_xact_lock(4242, N) AS TOMADO FROM generate_series(1, 1000) N");
    TDbConnection observer(m_location);
    const auto computedRows = [&observer] {
        QSqlQuery q(observer.db());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 4242"))
            || !q.next())
            return -1;
        return q.value(0).toInt();
    };
    const QString provider = QStringLiteral("DtsPNmTeret");
    TDataPacket p = m_server->AS_GetRecords(provider, 25, true, computed, {});
    QCOMPARE(p.rows.size(), 25);
    QVERIFY(!p.eof);
    // One row read ahead, to know whether rows are left.
    QCOMPARE(computedRows(), 26);
    p = m_server->AS_GetRecords(provider, 25, false, QString(), {});
    QCOMPARE(value(p, 24, "N").toInt(), 50);
    QCOMPARE(computedRows(), 51);

    // The unnamed portal is the statement that runs the query.
    const QString cursors = QStringLiteral("SELECT NAME FROM pg_cursors WHERE NAME <> '' ORDER BY NAME");
    QCOMPARE(m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), 10, true, cursors, {}).rows.size(), 2);
    // A cursor's plan is not compiled to machine code for the rows it never reads.
    p = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), 10, true,
                                QStringLiteral("SELECT current_setting('jit') AS JIT"), {});
    QCOMPARE(value(p, 0, "JIT").toString(), QStringLiteral("off"));

    // Queried again: the first cursor is gone, its rows with it.
    p = m_server->AS_GetRecords(provider, 25, true, computed, {});
    QCOMPARE(value(p, 0, "N").toInt(), 1);
    QCOMPARE(computedRows(), 26);
    // Closed: nothing is left on the server. The close does not wait for
    // the server's answer, so another session sees it once the server has
    // read it.
    QCOMPARE(m_server->AS_GetRecords(provider, 0, true, QString(), {}).rows.size(), 0);
    QTRY_COMPARE(computedRows(), 0);
    QCOMPARE(m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), 10, true, cursors, {}).rows.size(), 1);
    // Read to its end, the cursor goes at once.
    p = m_server->AS_GetRecords(provider, 2000, true, computed, {});
    QCOMPARE(p.rows.size(), 1000);
    QVERIFY(p.eof);
    QTRY_COMPARE(computedRows(), 0);
}

void tst_ZelvanoServer::moduleStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TParamList>("params");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // The employee number is declared Int here and Double in other statements; the comparison with
    // the column has to work with both.
    QTest::newRow("registry lookup")
        << " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL = :P_COD_EMPL  AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG "
        << TParamList{param("P_COD_EMPR", QMetaType::Int, 1), param("P_COD_EMPL", QMetaType::Int, 1098765432),
                      param("P_RMT_REGI", QMetaType::Int, 1007), param("P_COD_PROG", QMetaType::QString, "VZelvano")}
        << "LOG_USCO" << QVariant("S");
    // The line breaks are part of the text and must not disturb the search for markers. SELECT *
    // also means that the field is found by name, not by position.
    QTest::newRow("legalisation days, three lines")
        << "SELECT * FROM NM_MRETI\r\n WHERE COD_EMPR = :pCOD_EMPR\r\n   AND COD_RETI = :pCOD_RETI\r\n"
        << TParamList{param("pCOD_EMPR", QMetaType::Int, 1), param("pCOD_RETI", QMetaType::QString, "VIV")}
        << "DIA_LEGA" << QVariant(90);
    // A user code in mixed letters: UPPER on both sides of the comparison has to remain in the
    // adapted text.
    QTest::newRow("mailbox")
        << " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) "
        << TParamList{param("P_COD_USUA", QMetaType::QString, "lMartine")} << "NOM_USUA"
        << QVariant("Lucía Martínez Ibáñez");
    QTest::newRow("sender name variable")
        << " SELECT NOM_VARI FROM NM_VARIG  WHERE COD_VARI = 'NOM_MAIL'    AND COD_EMPR = 1" << TParamList{}
        << "NOM_VARI" << QVariant("Gestión Humana Velbor");
    // The field holds two addresses separated by a comma and is returned as one text, not split.
    QTest::newRow("recipient address")
        << " SELECT BOX_MAIL  FROM BI_EMPLE  WHERE (COD_EMPR = :P_COD_EMPR) AND        (COD_EMPL = :P_COD_EMPL) "
        << TParamList{param("P_COD_EMPR", QMetaType::Short, 1), param("P_COD_EMPL", QMetaType::Double, 1098765432.0)}
        << "BOX_MAIL" << QVariant("sofia.baez@correo.example, s.baez@velbor.example");
}

void tst_ZelvanoServer::moduleStatements()
{
    QFETCH(QString, text);
    QFETCH(TParamList, params);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    const TDataPacket p = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), -1, true, text, params);
    // Exactly one row, so that the value compared below cannot be one of several.
    QCOMPARE(p.rows.size(), 1);
    QCOMPARE(value(p, 0, field), expected);
}

void tst_ZelvanoServer::refusedProviderText_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("delete through the requests") << "DtsPNmTeret" << "DELETE FROM NM_TERET" << "SELECT";
    QTest::newRow("select then delete") << "DtsPNmTeret" << "SELECT 1 FROM NM_TERET; DELETE FROM NM_TERET"
                                        << "SELECT";
    // The list inside the one that adds its lookups is one SELECT too.
    QTest::newRow("delete through the requests' lookups") << "DtsPNmTeretCalc" << "DELETE FROM NM_TERET" << "SELECT";
    QTest::newRow("lookups' list closed early")
        << "DtsPNmTeretCalc" << "SELECT CAS_CONT FROM NM_TERET) R; DELETE FROM NM_TERET; SELECT * FROM (SELECT 1"
        << "SELECT";
    QTest::newRow("update through the scratch set") << "DtsPTemporal" << "UPDATE NM_TERET SET EST_SOLI = 'A'"
                                                    << "SELECT";
    QTest::newRow("scratch set without text") << "DtsPTemporal" << "  " << "texto";
    QTest::newRow("missing parameter") << "DtsPTemporal" << "SELECT 1 FROM NM_TERET WHERE CAS_CONT = :P_X"
                                       << "P_X";
    QTest::newRow("unknown provider") << "DtsPNoExiste" << "SELECT 1" << "Proveedor desconocido";
    QTest::newRow("database error") << "DtsPTemporal" << "SELECT NO_COLUMN FROM NM_TERET" << "DtsPTemporal";
}

void tst_ZelvanoServer::refusedProviderText()
{
    QFETCH(QString, provider);
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        m_server->AS_GetRecords(provider, -1, true, text, {});
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
    // The seed has 9 pending requests. Had the DELETE or the UPDATE run, none would be left with
    // this state.
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE EST_SOLI = 'P'")), 9);
}

void tst_ZelvanoServer::generarRmt()
{
    // GenerarRMT takes one argument, itself a list of company, table and column; hence the list
    // inside the list.
    auto draw = [this](int company, const char *table, const char *column) {
        QVariantList args{QVariantList{company, QString::fromLatin1(table), QString::fromLatin1(column)}};
        return m_server->Invoke(QStringLiteral("GenerarRMT"), args);
    };
    QCOMPARE(draw(1, "NM_RETCE", "NRO_CONS"), QVariant(2));   // after the seeded maximum 1
    // No row was inserted since the last draw, so the maximum in the table is still 1: the number
    // comes from a counter that was kept, not from the table again.
    QCOMPARE(draw(1, "NM_RETCE", "NRO_CONS"), QVariant(3));
    // Company 2 counts on its own, from the highest number it has in the table.
    QCOMPARE(draw(2, "NM_RETCE", "NRO_CONS"), QVariant(42));
    // Without rows for the company the numbers start at 1.
    QCOMPARE(draw(3, "nm_retce", "nro_cons"), QVariant(1));   // names in any letter case
    // The draws for the other companies have not moved the counter of company 1.
    QCOMPARE(draw(1, "NM_RETCE", "NRO_CONS"), QVariant(4));
    // Another table and column have another counter; the highest case of company 1 in the seed is
    // 1009.
    QCOMPARE(draw(1, "NM_TERET", "CAS_CONT"), QVariant(1010));
}

void tst_ZelvanoServer::generarRmtRefusesUnknownNames_data()
{
    QTest::addColumn<QVariantList>("request");
    QTest::newRow("unknown table") << QVariantList{1, "NM_NOEXISTE", "NRO_CONS"};
    QTest::newRow("unknown column") << QVariantList{1, "NM_RETCE", "NRO_OTRO"};
    // The column exists but holds text, and a next number can only be drawn for a numeric one.
    QTest::newRow("text column") << QVariantList{1, "NM_RETCE", "NUM_CASO"};
    // Table and column names cannot be bound as values in SQL, so they have to be known names
    // before they enter a statement. This one is refused as a whole, and the count of NM_TERET
    // afterwards shows that its second part did not run.
    QTest::newRow("injection in the name") << QVariantList{1, "NM_RETCE; DROP TABLE NM_TERET", "NRO_CONS"};
    // A list without the column must be refused before its third element is read.
    QTest::newRow("short array") << QVariantList{1, "NM_RETCE"};
}

void tst_ZelvanoServer::generarRmtRefusesUnknownNames()
{
    QFETCH(QVariantList, request);
    QVariantList args{request};
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_server->Invoke(QStringLiteral("GenerarRMT"), args));
    // The refusal comes before anything is written: not even a counter row for the unknown name is
    // left behind.
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM GN_CONSE")), 0);
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET")), 12);
}

void tst_ZelvanoServer::generarRmtConcurrent()
{
    // Several clients, each with its own server instance and connection, draw
    // from the same key at once: every number is handed out exactly once.
    constexpr int kClients = 4;
    constexpr int kDraws = 15;
    // One place per thread, made before the threads start. Each thread writes only its own, so no
    // lock is needed as long as the two lists are not copied or resized while the threads run.
    QList<QList<int>> drawn(kClients);
    QStringList failures(kClients);
    QList<QThread *> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.append(QThread::create([this, c, &drawn, &failures] {
            try {
                // Built inside the thread, because a Qt database connection may only be used from
                // the thread that created it.
                TZelvanoServer server(m_location, 1);
                for (int i = 0; i < kDraws; ++i) {
                    QVariantList args{QVariantList{1, QStringLiteral("NM_RETCE"), QStringLiteral("NRO_CONS")}};
                    drawn[c].append(server.Invoke(QStringLiteral("GenerarRMT"), args).toInt());
                }
            } catch (const std::exception &e) {
                // An exception leaving the thread's function would end the program, so it is kept
                // as text and checked after the threads have finished.
                failures[c] = exceptionMessage(e);
            }
        }));
    }
    // Started in a second loop, so that the threads run as closely together as possible and really
    // compete for the counter.
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // The limit turns a deadlock between the clients into a failed test instead of a run that
        // never ends.
        QVERIFY(t->wait(60000));
        delete t;
    }
    for (const QString &f : failures)
        QVERIFY2(f.isEmpty(), qPrintable(f));
    QSet<int> all;
    for (const QList<int> &d : drawn)
        all.unite(QSet<int>(d.cbegin(), d.cend()));
    // Four clients with 15 draws make 60 numbers; a number handed out twice would shrink the set.
    QCOMPARE(all.size(), kClients * kDraws);
    // With 60 different numbers, a smallest of 2 and a largest of 61 also prove that there is no
    // gap.
    QCOMPARE(*std::min_element(all.cbegin(), all.cend()), 2);
    QCOMPARE(*std::max_element(all.cbegin(), all.cend()), 1 + kClients * kDraws);
}

void tst_ZelvanoServer::generarRmtNotGivenBack()
{
    if (m_location.kind == TDbDriver::Sqlite)
        QSKIP("SQLite has one writer: inside a write transaction the number is drawn on the same "
              "connection, so no one else can have drawn the number a rollback gives back");
    QVariantList begin;
    m_server->Invoke(QStringLiteral("IniciarTransaccion"), begin);
    QVariantList args{QVariantList{1, QStringLiteral("NM_RETCE"), QStringLiteral("NRO_CONS")}};
    // Drawn while the transaction is open, after the seeded maximum of 1.
    QCOMPARE(m_server->Invoke(QStringLiteral("GenerarRMT"), args), QVariant(2));
    // Another client is not blocked by the open decision.
    auto other = newServer();
    // The other client gets 3 at once. If the draw belonged to the open transaction, this call
    // would have to wait for its end or would receive 2 as well.
    QCOMPARE(other->Invoke(QStringLiteral("GenerarRMT"), args), QVariant(3));
    m_server->Invoke(QStringLiteral("CancelarTransaccion"), begin);
    // The rollback does not return the 2: the counter stands at 3 and goes on with 4.
    QCOMPARE(m_server->Invoke(QStringLiteral("GenerarRMT"), args), QVariant(4));
}

void tst_ZelvanoServer::ejecutarSql_data()
{
    QTest::addColumn<QVariantList>("statement");
    // 0 when the statement ran, 1 when it did not; in the second case "error" is a part of the
    // expected message.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("tasks");   // WF_NHTAR rows of case 1001 afterwards

    QTest::newRow("insert") << nhtarValues(1001, 3) << 0 << "" << 2;
    // The seed's first task of the case again, registered at the same time
    // (as the seed writes it: SQLite compares the key's date-time as text).
    QVariantList duplicate = nhtarValues(1001, 1);
    // Index 13 is FEC_REGI. The helper's current time would make the key a new one, and the insert
    // would succeed.
    duplicate[13] = QStringLiteral("2024-05-02 08:31:12");
    QTest::newRow("duplicate key fails with the database's text") << duplicate << 1 << "" << 1;
    // 13 values for 14 markers: the message has to give the number needed.
    QVariantList fewer = nhtarValues(1001, 3);
    fewer.removeLast();
    QTest::newRow("one value missing") << fewer << 1 << "14" << 1;
    // 15 values for 14 markers: here the message has to give the number received.
    QVariantList more = nhtarValues(1001, 3);
    more.append(5);
    QTest::newRow("one value too many") << more << 1 << "15" << 1;
    QTest::newRow("select refused") << QVariantList{"SELECT * FROM WF_NHTAR"} << 1 << "INSERT, UPDATE o DELETE" << 1;
    // Neither statement may run, not even the first, which would be valid alone: case 1001 keeps
    // its task and the requests stay.
    QTest::newRow("two statements refused")
        << QVariantList{"DELETE FROM WF_NHTAR WHERE CAS_CONT = 1001; DROP TABLE NM_TERET"} << 1 << "una sola" << 1;
    QTest::newRow("empty array") << QVariantList{} << 1 << "ninguna" << 1;
    // Bound by position: 8 goes to the first marker, P_F, and 1001 to the second, P_C.
    QTest::newRow("update")
        << QVariantList{"UPDATE WF_NHTAR SET COD_FLUJ = :P_F WHERE CAS_CONT = :P_C AND RMT_CONT = 1", 8, 1001} << 0
        << "" << 1;
    QTest::newRow("delete") << QVariantList{"DELETE FROM WF_NHTAR WHERE CAS_CONT = :P_C", 1001} << 0 << "" << 0;
}

void tst_ZelvanoServer::ejecutarSql()
{
    QFETCH(QVariantList, statement);
    QFETCH(int, result);
    QFETCH(QString, error);
    QFETCH(int, tasks);

    // The three arguments of the call: the statement with its values, a second one that has to
    // come back as it was, and a place for the error text.
    QVariantList args{statement, QStringLiteral("untouched"), QString()};
    // A failing statement is told through the return value and the third argument, not through an
    // exception, unlike a failing AS_GetRecords.
    const QVariant r = m_server->Invoke(QStringLiteral("EjecutarSQL"), args);
    // The type is checked apart from the value, since toInt() would also accept a text or a
    // double.
    QCOMPARE(r.metaType().id(), QMetaType::Int);
    QCOMPARE(r.toInt(), result);
    QCOMPARE(args.at(1), QVariant(QStringLiteral("untouched")));
    if (result == 1) {
        QVERIFY(!args.at(2).toString().isEmpty());
        QVERIFY2(args.at(2).toString().contains(error), qPrintable(args.at(2).toString()));
    }
    // Also shows that a refused statement left nothing half done: the task count is the seed's
    // where an error is expected.
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001")), tasks);
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET")), 12);
}

void tst_ZelvanoServer::decisionInserts()
{
    const QDateTime deed(QDate(2024, 4, 26), QTime(0, 0));
    // The statement and then its values in the order of the markers. ACT_HORA, ACT_ESTA and
    // FEC_DOCU are missing because the statement writes them itself, so the third element is
    // already the case number.
    const QVariantList retce{QString::fromLatin1(kRetceInsert),
                             QStringLiteral("AGOMEZ"),
                             1001,
                             1,
                             1032456789.0,
                             QStringLiteral("CT-2019-045"),
                             2,
                             QStringLiteral("P"),
                             QDateTime(QDate(9999, 12, 31), QTime(0, 0)),
                             QStringLiteral("VIV"),
                             deed.addDays(90),
                             12500000.0,
                             QStringLiteral("Constructora Las Acacias S.A.S."),
                             QStringLiteral("900123456-7"),
                             QStringLiteral("Cuota inicial de apartamento en Bogotá."),
                             QStringLiteral("N"),
                             QStringLiteral("1001"),
                             QStringLiteral("Carolina Quintero Ávila"),
                             QStringLiteral("Directora de Gestión Humana"),
                             3,
                             deed,
                             QStringLiteral("050C-1234567")};
    // 21 markers and the text. A value forgotten in the long list is noticed here, before the
    // server gives a less direct error.
    QCOMPARE(retce.size(), 22);
    QVariantList args{retce, QVariant(), QString()};
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), args), QVariant(0));
    QVariantList task{nhtarValues(1001, 2), QVariant(), QString()};
    QCOMPARE(task.at(0).toList().size(), 15);
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), task), QVariant(0));

    const TDataPacket p = m_server->AS_GetRecords(
        QStringLiteral("DtsPTemporal"), -1, true,
        QStringLiteral("SELECT * FROM NM_RETCE WHERE COD_EMPR = :E AND NRO_CONS = :N"),
        {param("E", QMetaType::Int, 1), param("N", QMetaType::Int, 2)});
    QCOMPARE(p.rows.size(), 1);
    // Taken after the insert; the stamp may lie a little before it, and the clock may be that of a
    // database server, hence the tolerance of two minutes below.
    const QDateTime now = NaiveNow();
    const QDateTime stamped = value(p, 0, "ACT_HORA").toDateTime();
    QVERIFY2(qAbs(stamped.secsTo(now)) < 120, qPrintable(stamped.toString(Qt::ISODate)));
    // TRUNC(SYSDATE) must give the day alone, at midnight.
    QCOMPARE(value(p, 0, "FEC_DOCU").toDateTime(), NaiveDateTime(now.date()));
    QCOMPARE(value(p, 0, "ACT_ESTA"), QVariant("A"));
    // The far date 9999-12-31 has to pass through both databases unchanged.
    QCOMPARE(value(p, 0, "FEC_LEGA").toDateTime(), NaiveDateTime(QDate(9999, 12, 31)));
    // 26 April plus 90 days: 4 days to the end of April, 31 in May, 30 in June and 25 in July.
    QCOMPARE(value(p, 0, "FEC_VENC").toDateTime(), NaiveDateTime(QDate(2024, 7, 25)));
    // The case number is bound as text here and comes back as text, while CAS_CONT in the same row
    // is a number.
    QCOMPARE(value(p, 0, "NUM_CASO"), QVariant("1001"));
    QCOMPARE(value(p, 0, "MAT_INMO"), QVariant("050C-1234567"));
    QCOMPARE(value(p, 0, "COD_EMPL"), QVariant(1032456789.0));
    QCOMPARE(value(p, 0, "NOM_FUNA"), QVariant("Carolina Quintero Ávila"));
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001 AND COD_ESTA = 2")), 1);
}

// A date-time the database writes itself (SYSDATE, TRUNC(SYSDATE)) and the
// same instant bound by the client are stored alike: they compare equal and
// sort as the instants they are. On SQLite both have the one text form.
void tst_ZelvanoServer::sysdateAndBoundDateTimes()
{
    // The two places are filled either with the database's own functions or with markers, so both
    // kinds of row come from the same statement and differ only in who writes the date-time.
    const QString insert = QStringLiteral(
        "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,"
        " COD_PROC, COD_RESP, COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA) VALUES ('PRUEBAS', %1, 'A', 1, 1001, :P_RMT,"
        " 0, 7, 1, 79845123, 1032456789, 'CT-2019-045', %2, 1)");
    // Only :P_RMT is left as a marker, with the value 11. Numbers above 10 set the rows of this
    // test apart from the seed's task of case 1001.
    QVariantList written{QVariantList{insert.arg(QStringLiteral("SYSDATE"), QStringLiteral("TRUNC(SYSDATE)")), 11},
                         QVariant(), QString()};
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), written), QVariant(0));

    // RMT_CONT as second sort key settles the order of rows 11 and 12, which hold the same
    // instant.
    const QString select = QStringLiteral("SELECT RMT_CONT, ACT_HORA, FEC_REGI FROM WF_NHTAR"
                                          " WHERE CAS_CONT = 1001 AND RMT_CONT > 10 %1 ORDER BY ACT_HORA, RMT_CONT");
    const TDataPacket server = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), -1, true, select.arg(QString()), {});
    QCOMPARE(server.rows.size(), 1);
    // The instant that the database chose is read back and becomes the basis of the bound rows, so
    // the comparison does not depend on two clocks agreeing.
    const QDateTime stamped = value(server, 0, "ACT_HORA").toDateTime();
    const QDateTime today = value(server, 0, "FEC_REGI").toDateTime();
    QCOMPARE(today, NaiveDateTime(stamped.date()));

    // The same instant bound, half a second after it and half a second before.
    const QList<QPair<int, QDateTime>> bound{{12, stamped}, {13, stamped.addMSecs(500)}, {14, stamped.addMSecs(-500)}};
    // The values follow the markers of the filled text: P_HORA, then P_RMT, then P_REGI.
    for (const auto &[rmt, when] : bound) {
        QVariantList args{QVariantList{insert.arg(QStringLiteral(":P_HORA"), QStringLiteral(":P_REGI")), when, rmt,
                                       today},
                          QVariant(), QString()};
        QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), args), QVariant(0));
    }

    const auto rmts = [&](const QString &condition, const TParamList &params) {
        QList<int> found;
        const TDataPacket p = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), -1, true,
                                                      select.arg(condition), params);
        for (int row = 0; row < p.rows.size(); ++row)
            found.append(value(p, row, "RMT_CONT").toInt());
        return found;
    };
    const TParamList at{param("P_T", QMetaType::QDateTime, stamped)};
    // 14 is half a second earlier, 11 and 12 are equal, 13 is half a second later. A bound value
    // stored with another format or precision would break this order.
    QCOMPARE(rmts(QString(), {}), (QList<int>{14, 11, 12, 13}));
    // The bound parameter has to equal the value written by the database as well as the one bound
    // earlier.
    QCOMPARE(rmts(QStringLiteral("AND ACT_HORA = :P_T"), at), (QList<int>{11, 12}));
    QCOMPARE(rmts(QStringLiteral("AND ACT_HORA >= :P_T"), at), (QList<int>{11, 12, 13}));
    QCOMPARE(rmts(QStringLiteral("AND ACT_HORA <= :P_T"), at), (QList<int>{14, 11, 12}));
    // The day at midnight is the same in the four rows, whether written by TRUNC(SYSDATE) or
    // bound.
    QCOMPARE(rmts(QStringLiteral("AND FEC_REGI = :P_D"), {param("P_D", QMetaType::QDateTime, today)}),
             (QList<int>{14, 11, 12, 13}));

    if (m_location.kind != TDbDriver::Sqlite)
        return;
    const QString name = QStringLiteral("stored_text");
    {
        // Reads the file past the server, whose conversion to date-times would hide a difference
        // in the stored text.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_location.file);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT ACT_HORA, FEC_REGI FROM WF_NHTAR WHERE CAS_CONT = 1001 AND RMT_CONT IN (11, 12)"
                                      " ORDER BY RMT_CONT")));
        // The single text form: date, blank, time and exactly three digits of milliseconds. With a
        // fixed width, the order of the texts is the order of the instants.
        const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
        QStringList texts;
        while (q.next()) {
            for (int column = 0; column < 2; ++column) {
                const QString text = q.value(column).toString();
                QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
                texts.append(text);
            }
        }
        // Two rows with two columns each; fewer would make the next comparison meaningless.
        QCOMPARE(texts.size(), 4);
        // The first two texts are row 11, written by the database, and the last two row 12, bound
        // by the client.
        QCOMPARE(texts.mid(0, 2), texts.mid(2, 2));
    }
    // Outside the block, once the connection object and its query are gone.
    QSqlDatabase::removeDatabase(name);
}

void tst_ZelvanoServer::applyUpdate()
{
    const TDataPacket before = m_server->AS_GetRecords(
        QStringLiteral("DtsPNmTeret"), -1, true,
        QString::fromLatin1(kRequestQuery) + QStringLiteral(" AND A.CAS_CONT = 1002"), {});
    QCOMPARE(before.rows.size(), 1);
    const QDateTime decided = NaiveNow();
    TRowUpdate u;
    // The table name in small letters is accepted; the other tests send it in capitals.
    u.table = QStringLiteral("nm_teret");
    // The three key columns find the row; the original values added below decide whether it may
    // still be written.
    u.key = {{"COD_EMPR", value(before, 0, "COD_EMPR")}, {"CAS_CONT", value(before, 0, "CAS_CONT")},
             {"RMT_TIPO", value(before, 0, "RMT_TIPO")}};
    // Two lists in step: values[i] is the new value of changed[i]. The old value of the same
    // column is taken from the row as it was read.
    const char *const changed[] = {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "EST_SOLI", "FEC_FINA", "MOT_RECH"};
    const QVariant values[] = {"AGOMEZ", decided, "M", "R", decided, "Falta la cotización firmada."};
    for (int i = 0; i < 6; ++i) {
        u.original.append({changed[i], value(before, 0, changed[i])});
        u.changed.append({changed[i], values[i]});
    }
    QVERIFY(value(before, 0, "FEC_FINA").isNull());   // compared with IS NULL
    m_server->AS_ApplyUpdate(QStringLiteral("DtsPNmTeret"), u);

    const TDataPacket after = m_server->AS_GetRecords(
        QStringLiteral("DtsPNmTeret"), -1, true,
        QString::fromLatin1(kRequestQuery) + QStringLiteral(" AND A.CAS_CONT = 1002"), {});
    QCOMPARE(value(after, 0, "EST_SOLI"), QVariant("R"));
    QCOMPARE(value(after, 0, "MOT_RECH"), QVariant("Falta la cotización firmada."));
    // Compared in full, so the milliseconds of the decision have to survive being stored and read.
    QCOMPARE(value(after, 0, "FEC_FINA").toDateTime(), decided);

    // The row as read now is the original of a second change, milliseconds included.
    TRowUpdate again = u;
    again.original = {{"ACT_HORA", value(after, 0, "ACT_HORA")}, {"EST_SOLI", QVariant("R")}};
    again.changed = {{"ACT_HORA", decided.addSecs(1)}, {"EST_SOLI", QVariant("P")}};
    m_server->AS_ApplyUpdate(QStringLiteral("DtsPNmTeret"), again);
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE CAS_CONT = 1002 AND EST_SOLI = 'P'")), 1);
}

void tst_ZelvanoServer::applyUpdateConflictWritesNothing()
{
    TRowUpdate u;
    u.table = QStringLiteral("NM_TERET");
    u.key = {{"COD_EMPR", 1}, {"CAS_CONT", 1001}, {"RMT_TIPO", 700}};
    // The state matches and only the time differs, by one second. A single original value that no
    // longer holds is enough to refuse the change.
    u.original = {{"EST_SOLI", QVariant("P")},
                  {"ACT_HORA", QDateTime(QDate(2024, 5, 2), QTime(8, 31, 13))}};   // a second later than stored
    u.changed = {{"EST_SOLI", QVariant("A")}, {"ACT_HORA", QDateTime::currentDateTime()}};
    try {
        m_server->AS_ApplyUpdate(QStringLiteral("DtsPNmTeret"), u);
        QFAIL("no conflict reported");
    } catch (const EDatabaseError &e) {
        // The text is compared in full: a changed row and a deleted row are told with the same
        // message.
        QCOMPARE(e.Message(), QStringLiteral("El registro fue modificado o eliminado por otro usuario."));
    }
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE CAS_CONT = 1001 AND EST_SOLI = 'P'")), 1);

    // The reverse of the null case in applyUpdate(): a date is claimed where the row holds null,
    // which must count as a difference and not as unknown.
    u.original = {{"EST_SOLI", QVariant("P")}, {"FEC_FINA", QDateTime::currentDateTime()}};   // stored null
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_server->AS_ApplyUpdate(QStringLiteral("DtsPNmTeret"), u));
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE CAS_CONT = 1001 AND EST_SOLI = 'P'")), 1);
}

void tst_ZelvanoServer::applyUpdateRefuses_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("changedColumn");
    QTest::addColumn<bool>("fullKey");
    QTest::addColumn<QString>("message");
    // The requests provider stores into NM_TERET only, and the message names that table.
    QTest::newRow("another table") << "DtsPNmTeret" << "WF_NHTAR" << "EST_SOLI" << true << "NM_TERET";
    QTest::newRow("scratch provider stores nothing") << "DtsPTemporal" << "NM_TERET" << "EST_SOLI" << true
                                                     << "no guarda";
    // Put into the statement as it stands, this name would set the state by itself; it has to be
    // looked up as a column name and refused.
    QTest::newRow("unknown column") << "DtsPNmTeret" << "NM_TERET" << "EST_SOLI = 'A', X" << true << "no existe";
    // Without RMT_TIPO the key could match more than one row, so the missing column is named and
    // nothing is written.
    QTest::newRow("key incomplete") << "DtsPNmTeret" << "NM_TERET" << "EST_SOLI" << false << "RMT_TIPO";
}

void tst_ZelvanoServer::applyUpdateRefuses()
{
    QFETCH(QString, provider);
    QFETCH(QString, table);
    QFETCH(QString, changedColumn);
    QFETCH(bool, fullKey);
    QFETCH(QString, message);
    TRowUpdate u;
    u.table = table;
    u.key = {{"COD_EMPR", 1}, {"CAS_CONT", 1001}};
    if (fullKey)
        u.key.append({"RMT_TIPO", 700});
    u.original = {{"EST_SOLI", QVariant("P")}};
    u.changed = {{changedColumn, QVariant("A")}};
    try {
        m_server->AS_ApplyUpdate(provider, u);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
    // The seed's pending requests, untouched: the refusals come before any writing.
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE EST_SOLI = 'P'")), 9);
}

// A list whose database file turns out damaged half-way is a failure, told
// at the packet that met it and at every later one until the list is read
// again: never a short list that looks whole.
void tst_ZelvanoServer::damagedFileMidList()
{
    if (m_location.kind != TDbDriver::Sqlite)
        QSKIP("A damaged file is SQLite's");
    // The next test starts on a new file.
    const auto removeDamaged = qScopeGuard([this] {
        m_server.reset();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_location.file + QLatin1StringView(suffix));
    });
    // Enough rows for the table to reach far beyond the pages read for the first packet.
    TBulkGenerator::generate(m_location, 3000);
    {
        // The rows into the file itself, out of the write-ahead log.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checkpoint"));
        db.setDatabaseName(m_location.file);
        QVERIFY(db.open());
        QSqlQuery checkpoint(db);
        QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("checkpoint"));
    // Unsorted, so that SQLite steps through the table's pages as the packets
    // go instead of sorting the whole result at the start.
    const QString list = QStringLiteral("SELECT * FROM NM_TERET");
    // Opens the list while the file is still sound, so the damage is met in the middle of it and
    // not at the start.
    TDataPacket first = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), 25, true, list, {});
    QCOMPARE(first.rows.size(), 25);
    QVERIFY(!first.eof);
    {
        QFile file(m_location.file);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Only the second half is overwritten, with the size unchanged: the beginning of the file
        // stays readable and the error comes when the list reaches a damaged page.
        const qint64 half = file.size() / 2;
        QVERIFY(file.seek(half));
        QVERIFY(file.write(QByteArray(file.size() - half, '\xff')) > 0);
    }
    // The second turn checks that the error stays: asking again must not give an empty packet with
    // eof, which would look like the proper end.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        // Stays -1 when the call throws, so the failure message below shows whether rows were
        // returned.
        int rows = -1;
        try {
            rows = m_server->AS_GetRecords(QStringLiteral("DtsPTemporal"), -1, false, QString(), {}).rows.size();
        } catch (const EDatabaseError &e) {
            error = e.Message();
        }
        // Both parts are needed: the server's own wording and the reason SQLite gives.
        QVERIFY2(error.startsWith(QLatin1StringView("No se pudieron leer los registros: ")) && error.contains(QLatin1StringView("malformed")),
                 qPrintable(QStringLiteral("attempt %1: %2 rows, error \"%3\"").arg(attempt).arg(rows).arg(error)));
    }
}

void tst_ZelvanoServer::bulkRequests()
{
    // Returns the first case number it used, the one after the seed's 1009.
    const int first = TBulkGenerator::generate(m_location, 450);
    QCOMPARE(first, 1010);
    // The 10 seeded requests that the inner joins let through and all 450 generated ones: each
    // generated request has its first task and an employee as responsible.
    QCOMPARE(count(*m_server, QString::fromLatin1(kRequestQuery)), 10 + 450);
    // The seed has 5 register rows, and every second generated request gets one: 225 of 450.
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM GN_LOGFI WHERE COD_PROG = 'VZelvano'")), 5 + 225);
    // A second run continues after the first: 1010 + 450.
    QCOMPARE(TBulkGenerator::generate(m_location, 1), 1460);
}

// After loading, zelvano-dbinit gathers every table's statistics on
// PostgreSQL, so that it plans for the rows the tables hold, and vacuums it,
// so that counts read from an index alone need not visit the rows (in the
// database's own schema, where the program creates them).
void tst_ZelvanoServer::dbinitAnalyzesAfterLoading()
{
    if (m_location.kind != TDbDriver::Postgres)
        QSKIP("SQLite plans by its indexes without statistics");
    QProcess dbinit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZELVANO_DB_PASSWORD"), m_location.password);
    dbinit.setProcessEnvironment(environment);
    dbinit.start(QStringLiteral(ZELVANO_DBINIT),
                 {QStringLiteral("--pg"), QStringLiteral("%1:%2").arg(m_location.host).arg(m_location.port),
                  m_location.database, m_location.user, QStringLiteral("--seed"), QStringLiteral("--bulk"),
                  QStringLiteral("300")});
    QVERIFY(dbinit.waitForFinished(60000));
    QVERIFY2(dbinit.exitCode() == 0, dbinit.readAllStandardError().constData());

    TDatabaseLocation ownSchema = m_location;
    ownSchema.schema.clear();
    TDbConnection connection(ownSchema);
    QSqlQuery q(connection.db());
    QVERIFY(q.exec(QStringLiteral("SELECT upper(relname) FROM pg_stat_user_tables"
                                  " WHERE schemaname = current_schema() AND last_analyze IS NOT NULL"
                                  " AND last_vacuum IS NOT NULL")));
    QSet<QString> analyzed;
    while (q.next())
        analyzed.insert(q.value(0).toString());
    for (const char *table : {"NM_TERET", "WF_NHTAR", "BI_EMPLE", "GN_LOGFI", "GN_USUAR"})
        QVERIFY2(analyzed.contains(QString::fromLatin1(table)), table);
}

void tst_ZelvanoServer::transactionRollback()
{
    QVariantList none;
    QCOMPARE(m_server->Invoke(QStringLiteral("IniciarTransaccion"), none), QVariant(0));
    // The server's own view of its state has to follow the calls, here and after the cancel.
    QVERIFY(m_server->inTransaction());
    QVariantList insert{nhtarValues(1001, 2), QVariant(), QString()};
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), insert), QVariant(0));
    TRowUpdate u;
    u.table = QStringLiteral("NM_TERET");
    u.key = {{"COD_EMPR", 1}, {"CAS_CONT", 1001}, {"RMT_TIPO", 700}};
    u.original = {{"EST_SOLI", QVariant("P")}};
    u.changed = {{"EST_SOLI", QVariant("A")}};
    // A second kind of write in the same transaction: the cancel has to undo the statement and the
    // row update together.
    m_server->AS_ApplyUpdate(QStringLiteral("DtsPNmTeret"), u);
    // The server sees its own uncommitted row.
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001")), 2);
    // Transactions do not nest. The refused start must leave the open one as it is, or the cancel
    // that follows would fail.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_server->Invoke(QStringLiteral("IniciarTransaccion"), none));
    QCOMPARE(m_server->Invoke(QStringLiteral("CancelarTransaccion"), none), QVariant(0));
    QVERIFY(!m_server->inTransaction());

    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001")), 1);
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE CAS_CONT = 1001 AND EST_SOLI = 'P'")), 1);
    // After the cancel nothing is open, and a second cancel is an error and not silently accepted.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_server->Invoke(QStringLiteral("CancelarTransaccion"), none));
}

void tst_ZelvanoServer::transactionCommit()
{
    QVariantList none;
    m_server->Invoke(QStringLiteral("IniciarTransaccion"), none);
    QVariantList insert{nhtarValues(1001, 3), QVariant(), QString()};
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), insert), QVariant(0));
    m_server->Invoke(QStringLiteral("ConfirmarTransaccion"), none);
    // A new instance, with a connection of its own, sees the committed row.
    auto other = newServer();
    QCOMPARE(count(*other, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001")), 2);
}

void tst_ZelvanoServer::unknownMethod()
{
    QVariantList args;
    try {
        m_server->Invoke(QStringLiteral("BorrarTodo"), args);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        // Compared in full, so the message has to end with the name as it was sent.
        QCOMPARE(e.Message(), QStringLiteral("Método desconocido del servidor: BorrarTodo"));
    }
}

void tst_ZelvanoServer::failureInjector()
{
    QStringList seen;
    // Called with the operation and its detail. Noting the call before throwing puts the failed
    // ones into the list too.
    m_server->setFailureInjector([&seen](const QString &operation, const QString &detail) {
        seen.append(operation + u'/' + detail);
        // The statement is recognised by the table within its summary, the row update by a detail
        // that is the table name alone.
        if (detail.contains(QLatin1StringView("WF_NHTAR")) || detail == QLatin1StringView("NM_TERET"))
            throw EDatabaseError(QStringLiteral("fallo inyectado"));
    });
    QVariantList insert{nhtarValues(1001, 2), QVariant(), QString()};
    // An injected error leaves Invoke as an exception, whereas an error of the statement itself is
    // returned as 1 with a text.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_server->Invoke(QStringLiteral("EjecutarSQL"), insert));
    TRowUpdate u;
    u.table = QStringLiteral("NM_TERET");
    u.key = {{"COD_EMPR", 1}, {"CAS_CONT", 1001}, {"RMT_TIPO", 700}};
    u.changed = {{"EST_SOLI", QVariant("A")}};
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_server->AS_ApplyUpdate(QStringLiteral("DtsPNmTeret"), u));
    QVariantList number{QVariantList{1, QStringLiteral("NM_RETCE"), QStringLiteral("NRO_CONS")}};
    // Matches neither condition and runs normally, with the injector still in place.
    QCOMPARE(m_server->Invoke(QStringLiteral("GenerarRMT"), number), QVariant(2));
    // Removed before the counts, which would otherwise be added to the list, and before the end of
    // the test, because the injector refers to the local list.
    m_server->setFailureInjector({});
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001")), 1);
    QCOMPARE(count(*m_server, QStringLiteral("SELECT * FROM NM_TERET WHERE CAS_CONT = 1001 AND EST_SOLI = 'P'")), 1);
    // The exact list also shows that each call reaches the injector once and in order.
    QCOMPARE(seen, (QStringList{"Invoke/EjecutarSQL INSERT INTO WF_NHTAR", "ApplyUpdate/NM_TERET",
                                "Invoke/GenerarRMT"}));
}

void tst_ZelvanoServer::registration()
{
    // Comes first: CreateRegisteredServer finds the server among those registered.
    RegisterVZelvanoServer();
    TConnectionParams params = m_location.toParams();
    // The class id in small letters, although the module writes it in capitals, and no program id:
    // the class id alone has to be enough.
    std::unique_ptr<IAppServer> server = CreateRegisteredServer(
        QStringLiteral("{5cd47c8c-fb6b-4f58-9498-bc0b13494370}"), QString(), params);
    QVERIFY(dynamic_cast<TZelvanoServer *>(server.get()));
    // On SQLite the parameters name the very file that init() has filled, so the server made from
    // them must show the seed's 10 requests.
    if (m_location.kind == TDbDriver::Sqlite) {
        const TDataPacket p = server->AS_GetRecords(QStringLiteral("DtsPNmTeret"), -1, true, QString(), {});
        QCOMPARE(p.rows.size(), 10);
    }
    // The class id is registered for nothing here, so the server has to be found by its program
    // id.
    server = CreateRegisteredServer(QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
                                    QStringLiteral("VZelvano.VZelvanoDmr"), params);
    QVERIFY(dynamic_cast<TZelvanoServer *>(server.get()));
}

void tst_ZelvanoServer::openErrors()
{
    TConnectionParams params;
    params.protocol = QStringLiteral("ORACLE");
    try {
        TZelvanoServer server(params);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1StringView("ORACLE")), qPrintable(e.Message()));
    }
    params.protocol = QStringLiteral("sqlite");
    params.connectionAlias = m_dir.isValid() ? m_dir.filePath(QStringLiteral("falta.db")) : QStringLiteral("/nonexistent/falta.db");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TZelvanoServer server(params));
    QVERIFY(!QFileInfo::exists(params.connectionAlias));

    if (m_location.kind == TDbDriver::Postgres) {
        params = m_location.toParams();
        params.protocol = QStringLiteral("pg");
        params.password = QStringLiteral("Clave-Equivocada-731");
        try {
            TZelvanoServer server(params);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QLatin1StringView("No se pudo abrir")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QLatin1StringView("password")), qPrintable(e.Message()));
            QVERIFY(!e.Message().contains(params.password));
        }
    }
}

// Creates a QCoreApplication, which Qt needs to load its database drivers, but no windows, so the
// tests run without a display.
QTEST_GUILESS_MAIN(tst_ZelvanoServer)
#include "tst_TZelvanoServer.moc"
