// Database set-up for the data-access tests through the application server's
// own schema loader.

#include "ServerFixture.h"

#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerRegistry.h"
#include "TField.h"
#include "TZelvanoDatabase.h"
#include "VZelvanoServer.h"

#include <QTest>

namespace {

const QString kServerGUID = QStringLiteral("{5CD47C8C-FB6B-4F58-9498-BC0B13494370}");
const QString kServerName = QStringLiteral("VZelvano.VZelvanoDmr");

TConnectionParams connectionParams(const QTemporaryDir &dir)
{
    TConnectionParams p;
    if (ServerFixture::onPostgres()) {
        p.protocolo = QStringLiteral("POSTGRESQL");
        p.aliasCnx = qEnvironmentVariable("ZELVANO_PG_DATABASE");
        // Joined as host:port. With both variables unset this is still ":", not empty, which is
        // why reset() tests aliasCnx to detect a missing environment.
        p.servidor = qEnvironmentVariable("ZELVANO_PG_HOST") + u':' + qEnvironmentVariable("ZELVANO_PG_PORT");
        p.usuario = qEnvironmentVariable("ZELVANO_PG_USER");
        p.clave = qEnvironmentVariable("ZELVANO_PG_PASSWORD");
    } else {
        p.protocolo = QStringLiteral("SQLITE");
        p.aliasCnx = dir.filePath(QStringLiteral("zelvano.db"));
    }
    return p;
}

} // namespace

ServerFixture::ServerFixture() = default;
ServerFixture::~ServerFixture() = default;

bool ServerFixture::onPostgres()
{
    // The match is exact and case-sensitive; an unset variable or any other value selects SQLite.
    return qEnvironmentVariable("ZELVANO_DATA_DATABASE") == QLatin1String("postgres");
}

// The schema has to exist before the seed is loaded into it, and the globals receive the same
// parameters, so they name the database that was just prepared.
void ServerFixture::reset()
{
    const TConnectionParams p = connectionParams(m_dir);
    // QFAIL returns from this function at once, so neither the schema nor the globals are touched.
    if (onPostgres() && p.aliasCnx.isEmpty())
        QFAIL("ZELVANO_PG_* not set: run this test through ctest (PostgreSQL fixture)");
    TZelvanoDatabase::createSchema(p);
    TZelvanoDatabase::loadSeed(p);
    RegisterVZelvanoServer();
    THostGlobals &g = Globals();
    g.gStProtocolo = p.protocolo;
    g.gStAliasCnx = p.aliasCnx;
    g.gStParSrv = p.servidor;
    g.gStParUsu = p.usuario;
    g.gStParPas = p.clave;
    g.gStParEmp = QStringLiteral("1");
    g.gStCodiUsua = QStringLiteral("PRUEBAS");
}

std::unique_ptr<SDCOMConnection> ServerFixture::connect() const
{
    auto c = std::make_unique<SDCOMConnection>();
    c->setServerGUID(kServerGUID);
    c->setServerName(kServerName);
    return c;
}

// The statement travels as one list, the SQL first and then its values in order: three values make
// a list of four.
void ServerFixture::exec(SDCOMConnection &connection, const QString &sql, const QVariantList &values) const
{
    QVariantList statement{sql};
    statement += values;
    // Wrapping the list in a QVariant keeps it a single argument, so args has three entries and
    // the error text is read back from index 2 after the call.
    QVariantList args{QVariant(statement), QVariant(), QString()};
    const QVariant result = connection.AppServer().Invoke(QStringLiteral("EjecutarSQL"), args);
    if (result.toInt() == 1)
        throw EDatabaseError(QStringLiteral("EjecutarSQL: ") + args[2].toString());
}

// Reads the whole result through a client dataset and copies each record into a map, so the
// returned rows outlive the reader. No records gives an empty list.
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
        // Upper-case keys let callers look columns up without regard to the case the database
        // reports. Names that become equal this way share one key, and the last value wins.
        for (const TField *field : reader.Fields())
            values.insert(field->FieldName().toUpper(), field->Value());
        result.append(values);
    }
    return result;
}

// Fetches every row and keeps the first, so the SQL must order or narrow the result itself. An
// empty map means no row matched.
QVariantMap ServerFixture::row(SDCOMConnection &connection, const QString &sql) const
{
    const QList<QVariantMap> all = rows(connection, sql);
    return all.isEmpty() ? QVariantMap() : all.first();
}
