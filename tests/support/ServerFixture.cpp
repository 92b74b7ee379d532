// Database set-up for the data-access tests through the application server's
// own schema loader.

#include "ServerFixture.h"

#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerIdentity.h"
#include "ServerRegistry.h"
#include "TField.h"
#include "TZelvanoDatabase.h"
#include "VZelvanoServer.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

namespace {


// ZELVANO_PG_PORT, or the first line of the file ZELVANO_PG_PORT_FILE names
// (a server started on a free port).
QString postgresPort()
{
    // A variable that is set wins over the file even when it is empty, because only its presence
    // is tested.
    if (qEnvironmentVariableIsSet("ZELVANO_PG_PORT"))
        return qEnvironmentVariable("ZELVANO_PG_PORT");
    // A file that cannot be opened gives an empty port rather than an error. trimmed() drops the
    // line end that readLine() keeps.
    QFile file(qEnvironmentVariable("ZELVANO_PG_PORT_FILE"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).trimmed() : QString();
}

TConnectionParams connectionParams(const QTemporaryDir &dir)
{
    TConnectionParams p;
    if (ServerFixture::onPostgres()) {
        p.protocol = QStringLiteral("POSTGRESQL");
        p.connectionAlias = qEnvironmentVariable("ZELVANO_PG_DATABASE");
        p.server = qEnvironmentVariable("ZELVANO_PG_HOST") + u':' + postgresPort();
        p.user = qEnvironmentVariable("ZELVANO_PG_USER");
        p.password = qEnvironmentVariable("ZELVANO_PG_PASSWORD");
    } else {
        p.protocol = QStringLiteral("SQLITE");
        p.connectionAlias = dir.filePath(QStringLiteral("zelvano.db"));
    }
    return p;
}

} // namespace

ServerFixture::ServerFixture() = default;
ServerFixture::~ServerFixture() = default;

bool ServerFixture::onPostgres()
{
    return qEnvironmentVariable("ZELVANO_DATA_DATABASE") == QLatin1String("postgres");
}

void ServerFixture::reset()
{
    const TConnectionParams p = connectionParams(m_dir);
    if (onPostgres() && p.connectionAlias.isEmpty())
        QFAIL("ZELVANO_PG_* not set: run this test through ctest (PostgreSQL fixture)");
    TZelvanoDatabase::createSchema(p);
    TZelvanoDatabase::loadSeed(p);
    RegisterVZelvanoServer();
    THostGlobals &g = Globals();
    g.gStProtocolo = p.protocol;
    g.gStAliasCnx = p.connectionAlias;
    g.gStParSrv = p.server;
    g.gStParUsu = p.user;
    g.gStParPas = p.password;
    g.gStParEmp = QStringLiteral("1");
    g.gStCodiUsua = QStringLiteral("PRUEBAS");
}

// Registers the factory under the GUID and name that connect() puts on its connections, which is
// how they come to use it. Call it after reset(), which registers the standard server.
void ServerFixture::useServer(TServerFactory factory) const
{
    RegisterServerClass(QString::fromUtf16(kServerGUID), QString::fromUtf16(kServerName), std::move(factory));
}

// Sets only the server's identity on the connection; the caller owns the result.
std::unique_ptr<SDCOMConnection> ServerFixture::connect() const
{
    auto c = std::make_unique<SDCOMConnection>();
    c->setServerGUID(QString::fromUtf16(kServerGUID));
    c->setServerName(QString::fromUtf16(kServerName));
    return c;
}

void ServerFixture::exec(SDCOMConnection &connection, const QString &sql, const QVariantList &values) const
{
    // The statement goes as one array with the text first and the values after it: [sql, v1, v2].
    // Values are matched to markers by position, so they must follow the order of the markers in
    // the text.
    QVariantList statement{sql};
    statement += values;
    // The array is wrapped in a QVariant to stay a single argument. The third argument is an
    // output slot: after a failure the error text is read from args[2].
    QVariantList args{QVariant(statement), QVariant(), QString()};
    const QVariant result = connection.AppServer().Invoke(QStringLiteral("EjecutarSQL"), args);
    // A result of 1 means failure, and every other result passes as success.
    if (result.toInt() == 1)
        throw EDatabaseError(QStringLiteral("EjecutarSQL: ") + args[2].toString());
}

// Walks the whole result through a client data set that lives only for this call and copies each
// row into a map, so the rows outlive the reader.
QList<QVariantMap> ServerFixture::rows(SDCOMConnection &connection, const QString &sql) const
{
    SClientDataSet reader;
    reader.setRemoteServer(&connection);
    reader.setProviderName(QStringLiteral("DtsPTemporal"));
    reader.setCommandText(sql);
    reader.Open();
    QList<QVariantMap> result;
    for (reader.First(); !reader.Eof(); reader.Next()) {
        QVariantMap values;
        // Upper-case keys let a test look up a column the same way on both databases, as
        // PostgreSQL folds unquoted names to lower case. Of two columns with the same name, the
        // later one stays.
        for (const TField *field : reader.Fields())
            values.insert(field->FieldName().toUpper(), field->Value());
        result.append(values);
    }
    return result;
}

// Fetches the whole result and keeps its first row, so a query that can match several rows needs
// an ORDER BY for a definite answer. No rows give an empty map.
QVariantMap ServerFixture::row(SDCOMConnection &connection, const QString &sql) const
{
    const QList<QVariantMap> all = rows(connection, sql);
    return all.isEmpty() ? QVariantMap() : all.first();
}

void ServerFixture::addCompanySharingNumbers(SDCOMConnection &connection) const
{
    const QDateTime filed(QDate(2024, 5, 12), QTime(9, 30));
    const QString employee = QStringLiteral(
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE, BOX_MAIL) VALUES (2, :E, :N, :A, :I, :M)");
    // Employee numbers are passed as doubles, which hold integers of this size exactly.
    exec(connection, employee,
         {1032456789.0, QStringLiteral("José Luis"), QStringLiteral("Muñoz (Norte)"), QStringLiteral("N-0400"),
          QStringLiteral("jose.munoz@norte.example")});
    exec(connection, employee,
         {79845123.0, QStringLiteral("Andrés Felipe"), QStringLiteral("Gómez (Norte)"), QStringLiteral("N-0500"),
          QStringLiteral("andres.gomez@norte.example")});
    // The four markers have different names but all take the same moment, so the list repeats it
    // once per marker.
    exec(connection,
         QStringLiteral("INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO, EST_SOLI,"
                        " COD_EMPL, NRO_CONT, COD_ENTI, TIP_RETI, COD_RETI, FEC_DOCU, VAL_MONT, NOM_BEPA, IDE_BEPA,"
                        " DIR_INMU, DES_CRIP, FEC_INIC, FEC_ESCR) VALUES ('PORTAL', :H, 'A', 1001, 2, 700, 'P',"
                        " 1032456789, 'NT-2024-077', 20, 'P', 'VIV', :D, 8000000, 'Vivienda del Norte S.A.',"
                        " '900555111-2', '040-998877', 'Cuota inicial en Barranquilla.', :I, :S)"),
         {filed, filed, filed, filed});
    exec(connection,
         QStringLiteral("INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, PAD_CONT,"
                        " COD_FLUJ, COD_PROC, COD_RESP, COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA) VALUES ('PORTAL', :H,"
                        " 'A', 2, 1001, 1, 0, 9, 1, 71234567, 1032456789, 'NT-2024-077', :R, 1)"),
         {filed, filed});
    // No values are passed, so the array sent holds the statement text alone.
    exec(connection,
         QStringLiteral("INSERT INTO NM_PROAR (COD_EMPR, COD_RESP, RMT_PROA, INI_PRTI) VALUES (2, 71234567, 5, 'HZC-2024')"));
}
