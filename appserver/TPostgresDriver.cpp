#include "TPostgresDriver.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TDatabaseLocation.h"
#include "TPacketRows.h"
#include "TPostgresSqlDriver.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
#include <algorithm>
#include <vector>

namespace {

// Type OIDs of pg_type for the types the schema uses.
enum : Oid {
    kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
    kText = 25, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
    kTimestampTz = 1184, kBytea = 17
};
constexpr int kVarHeader = 4;   // typmod of a char/varchar = length + header

TColumnType typeOf(Oid oid, int typmod)
{
    TColumnType t;
    t.known = true;
    switch (oid) {
    case kInt2: t.type = QMetaType::Short; break;
    case kInt4:
    case kInt8: t.type = QMetaType::Int; break;
    case kFloat4:
    case kFloat8:
    case kNumeric: t.type = QMetaType::Double; break;
    case kDate:
    case kTimestamp:
    case kTimestampTz: t.type = QMetaType::QDateTime; break;
    case kBytea: t.type = QMetaType::QByteArray; break;
    case kBpchar:
        t.fixed = true;
        t.size = typmod > kVarHeader ? typmod - kVarHeader : 0;
        break;
    case kVarchar: t.size = typmod > kVarHeader ? typmod - kVarHeader : 0; break;
    case kText: break;
    default: t.known = false; break;
    }
    return t;
}

// The libpq result behind an executed query; null when there is none.
const PGresult *resultOf(const QSqlQuery &query)
{
    const QVariant handle = query.result()->handle();
    // Qt names the handle after libpq's struct: "pg_result*".
    const bool isResult = handle.isValid()
        && (qstrcmp(handle.typeName(), "pg_result*") == 0 || qstrcmp(handle.typeName(), "PGresult*") == 0);
    return isResult ? *static_cast<PGresult *const *>(handle.constData()) : nullptr;
}

// The driver of a connection that addDatabase() added.
TPostgresSqlDriver &sqlDriverOf(QSqlDatabase &db)
{
    auto *driver = dynamic_cast<TPostgresSqlDriver *>(db.driver());
    if (!driver || !db.isOpen())
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos."));
    return *driver;
}

} // namespace

QSqlDatabase TPostgresDriver::addDatabase(const QString &connectionName) const
{
    return QSqlDatabase::addDatabase(new TPostgresSqlDriver, connectionName);
}

QString TPostgresDriver::placeholder(int position) const
{
    return u'$' + QString::number(position);
}

QString TPostgresDriver::sysdate() const
{
    return QStringLiteral("LOCALTIMESTAMP(0)");
}

QString TPostgresDriver::truncSysdate() const
{
    return QStringLiteral("CAST(CURRENT_DATE AS TIMESTAMP(0))");
}

QString TPostgresDriver::concat(const QString &left, const QString &right) const
{
    // CONCAT skips nulls as Oracle's does; the casts let it take numbers and
    // untyped parameters.
    return QStringLiteral("CONCAT(CAST(%1 AS TEXT), CAST(%2 AS TEXT))").arg(left, right);
}

QVariant TPostgresDriver::columnValue(const QSqlQuery &query, int column, const TColumnType &type) const
{
    const PGresult *result = type.isDateTime() ? resultOf(query) : nullptr;
    if (!result)
        return TDbDriver::columnValue(query, column, type);
    const int row = query.at();
    if (PQgetisnull(result, row, column))
        return QVariant(QMetaType(type.type));
    return QVariant(NaiveFromText(QString::fromLatin1(PQgetvalue(result, row, column))));
}

// Rows are read from libpq's result itself, in the text form the server
// sent: Qt's interface would make a QVariant of every value, and a QString
// of every text, before the packet took them.
bool TPostgresDriver::appendRowAndNext(QSqlQuery &query, const QList<TColumnType> &types, TPacketRows &rows) const
{
    const PGresult *result = resultOf(query);
    const int row = query.at();
    if (!result || row < 0 || row >= PQntuples(result))
        return TDbDriver::appendRowAndNext(query, types, rows);
    rows.startRow();
    for (int i = 0; i < types.size(); ++i) {
        const TColumnType &type = types.at(i);
        if (!type.known) {
            rows.append(columnValue(query, i, type));
            continue;
        }
        if (PQgetisnull(result, row, i)) {
            rows.appendNull(QMetaType::Type(type.type));
            continue;
        }
        const char *text = PQgetvalue(result, row, i);
        const int size = PQgetlength(result, row, i);
        const QByteArray value = QByteArray::fromRawData(text, size);
        bool ok = false;
        if (type.type == QMetaType::Short || type.type == QMetaType::Int) {
            const int number = value.toInt(&ok);
            if (ok) {
                rows.appendInt(number);
                continue;
            }
        } else if (type.type == QMetaType::Double) {
            const double number = value.toDouble(&ok);
            if (ok) {
                rows.appendDouble(number);
                continue;
            }
        } else if (type.isDateTime()) {
            rows.append(QVariant(NaiveFromText(QString::fromLatin1(text, size))));
            continue;
        } else if (type.type == QMetaType::QString && !(type.fixed && size < type.size)
                   && std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; })) {
            rows.appendLatin1(text, size);
            continue;
        }
        rows.append(columnValue(query, i, type));
    }
    return query.next();
}

QList<TColumnType> TPostgresDriver::describe(const QSqlQuery &query) const
{
    QList<TColumnType> types;
    const int count = query.record().count();
    const PGresult *result = resultOf(query);
    for (int i = 0; i < count; ++i)
        types.append(result ? typeOf(PQftype(result, i), PQfmod(result, i)) : TColumnType{});
    return types;
}

QList<TTableColumn> TPostgresDriver::tableColumns(QSqlDatabase &db, const QString &table) const
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod),"
        "       EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary"
        "               AND a.attnum = ANY (i.indkey))"
        "  FROM pg_class c"
        "  JOIN pg_namespace n ON n.oid = c.relnamespace"
        "  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
        " WHERE c.relkind = 'r' AND n.nspname = current_schema() AND c.relname = lower($1)"
        " ORDER BY a.attnum"));
    q.addBindValue(table);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("No se pudieron leer las columnas de %1: %2")
                                 .arg(table, q.lastError().text()));
    QList<TTableColumn> columns;
    while (q.next())
        columns.append(TTableColumn{q.value(0).toString(), TColumnType::fromDeclared(q.value(1).toString()),
                                    q.value(2).toBool()});
    return columns;
}

bool TPostgresDriver::connectionLost(QSqlDatabase &db) const
{
    const auto *driver = dynamic_cast<const TPostgresSqlDriver *>(db.driver());
    return !db.isOpen() || !driver || driver->broken();
}

void TPostgresDriver::runTogether(QSqlDatabase &db, const std::vector<TStep> &steps, std::size_t rowsStep,
                                  QSqlQuery &rows) const
{
    TPostgresSqlDriver &driver = sqlDriverOf(db);
    std::vector<TPostgresSqlDriver::TStep> sent;
    for (const TStep &step : steps) {
        TPostgresSqlDriver::TStep out{step.text.toUtf8(), {}, step.name.toUtf8()};
        for (const QVariant &value : step.values)
            out.values.push_back(TPostgresSqlDriver::parameterText(value));
        sent.push_back(std::move(out));
    }
    std::vector<TPgResult> results = driver.runSteps(sent);
    for (const TPgResult &result : results) {
        if (TPostgresSqlDriver::failed(result.get()))
            throw EDatabaseError(errorText(driver.errorOf(result.get(), QString(), QSqlError::StatementError)));
    }
    // The query's result is this driver's: a QSqlQuery hands it out const.
    auto *into = dynamic_cast<TPostgresSqlResult *>(const_cast<QSqlResult *>(rows.result()));
    if (!into)
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos."));
    into->adopt(std::move(results.at(rowsStep)));
}

void TPostgresDriver::send(QSqlDatabase &db, const QString &statement) const
{
    if (auto *driver = dynamic_cast<TPostgresSqlDriver *>(db.driver()))
        driver->post(statement.toUtf8());
}

void TPostgresDriver::forgetPrepared(QSqlDatabase &db, const QString &name) const
{
    if (auto *driver = dynamic_cast<TPostgresSqlDriver *>(db.driver()))
        driver->forget(name.toUtf8());
}

void TPostgresDriver::beginTransaction(QSqlDatabase &db) const
{
    if (!db.transaction())
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción: %1").arg(db.lastError().text()));
}

void TPostgresDriver::configure(QSqlDatabase &db, const TDatabaseLocation &location) const
{
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setDatabaseName(location.database);
    db.setUserName(location.user);
    db.setPassword(location.password);
    // Notices (such as DROP TABLE IF EXISTS on a missing table) are not
    // errors; dates are read in ISO form. A cursor's plan is costed for every
    // row of its result, which makes the server compile it to machine code
    // (JIT) for a large list; a packet reads a hundred rows, and the
    // compiling took most of its time; the module's other statements are
    // small. All of it in the start-up packet, not as statements.
    QString options = QStringLiteral(
        "connect_timeout=10;options='-c client_min_messages=warning -c datestyle=ISO -c jit=off%1'");
    QString searchPath;
    // A plain name only: it goes into the connection string.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!location.schema.isEmpty()) {
        if (!plain.match(location.schema).hasMatch())
            throw EDatabaseError(QStringLiteral("Nombre de esquema no válido: %1").arg(location.schema));
        searchPath = QStringLiteral(" -c search_path=") + location.schema;
    }
    QString connectOptions = options.arg(searchPath);
    // Both were checked where they were read.
    if (!location.sslMode.isEmpty())
        connectOptions += QStringLiteral(";sslmode=") + location.sslMode;
    if (!location.sslRootCert.isEmpty())
        connectOptions += QStringLiteral(";sslrootcert='%1'").arg(location.sslRootCert);
    db.setConnectOptions(connectOptions);
}
