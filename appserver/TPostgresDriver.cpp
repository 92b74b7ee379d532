#include "TPostgresDriver.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TDatabaseLocation.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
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

// libpq's connection under db; nullptr when the driver holds none.
PGconn *connectionOf(QSqlDatabase &db)
{
    // Qt names the handle after libpq's struct: "pg_conn*".
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// A bound value in libpq's text form, which the server reads by the type it
// infers for the placeholder, as it does for the statements Qt prepares.
QByteArray parameterText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return "\\x" + value.toByteArray().toHex();
    default:
        return value.toString().toUtf8();
    }
}

} // namespace

QString TPostgresDriver::qtDriverName() const
{
    return QStringLiteral("QPSQL");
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
    // A forward-only query holds one row per result (libpq's single-row
    // mode); any other holds them all.
    const int row = PQntuples(result) == 1 ? 0 : query.at();
    if (PQgetisnull(result, row, column))
        return QVariant(QMetaType(type.type));
    return QVariant(NaiveFromText(QString::fromLatin1(PQgetvalue(result, row, column))));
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
    // libpq marks the connection bad once a call found the server gone.
    if (!db.isOpen())
        return true;
    // Qt names the handle after libpq's struct: "pg_conn*".
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return false;
    const PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    return !connection || PQstatus(connection) == CONNECTION_BAD;
}

void TPostgresDriver::declareCursor(QSqlDatabase &db, const QString &name, const QString &select,
                                    const QVariantList &values) const
{
    // Qt prepares a statement with PREPARE, which takes no DECLARE, and binds
    // by writing the values into EXECUTE: libpq binds them as parameters.
    PGconn *connection = connectionOf(db);
    if (!connection)
        throw EDatabaseError(QStringLiteral("No hay conexión con la base de datos."));
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    texts.reserve(values.size());
    for (const QVariant &value : values) {
        const bool null = value.isNull();
        texts.push_back(null ? QByteArray() : parameterText(value));
        pointers.push_back(null ? nullptr : texts.back().constData());
    }
    const QByteArray text = (QStringLiteral("DECLARE ") + name + QStringLiteral(" NO SCROLL CURSOR FOR ") + select).toUtf8();
    PGresult *result = PQexecParams(connection, text.constData(), int(pointers.size()), nullptr, pointers.data(),
                                    nullptr, nullptr, 0);
    const bool declared = PQresultStatus(result) == PGRES_COMMAND_OK;
    const QString reason = QString::fromUtf8(declared ? "" : PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (!declared)
        throw EDatabaseError(reason.isEmpty() ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : reason);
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
    // Notices (such as DROP TABLE IF EXISTS on a missing table) are not errors.
    QString options = QStringLiteral("connect_timeout=10;options='-c client_min_messages=warning%1'");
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
