#include "TSqliteDriver.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TDatabaseLocation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace {

template <typename T>
T *nativeHandle(const QVariant &handle, const char *typeName)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<T *const *>(handle.constData());
}

} // namespace

QString TSqliteDriver::qtDriverName() const
{
    return QStringLiteral("QSQLITE");
}

QString TSqliteDriver::placeholder(int) const
{
    return QStringLiteral("?");
}

// The server's own time in the text form of bound date-times, so that the
// two compare and sort alike; whole seconds, as Oracle's SYSDATE keeps.
QString TSqliteDriver::sysdate() const
{
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000','now','localtime')");
}

QString TSqliteDriver::truncSysdate() const
{
    return QStringLiteral("strftime('%Y-%m-%d 00:00:00.000','now','localtime')");
}

QString TSqliteDriver::concat(const QString &left, const QString &right) const
{
    return QStringLiteral("(COALESCE(%1,'') || COALESCE(%2,''))").arg(left, right);
}

QVariant TSqliteDriver::fromDatabase(const QVariant &value, const TColumnType &type) const
{
    if (type.isDateTime() && !value.isNull() && value.metaType().id() == QMetaType::QString)
        return QVariant(NaiveFromText(value.toString()));
    return TDbDriver::fromDatabase(value, type);
}

QList<TColumnType> TSqliteDriver::describe(const QSqlQuery &query) const
{
    QList<TColumnType> types;
    const int count = query.record().count();
    auto *stmt = nativeHandle<sqlite3_stmt>(query.result()->handle(), "sqlite3_stmt*");
    for (int i = 0; i < count; ++i) {
        const char *declared = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
        types.append(TColumnType::fromDeclared(declared ? QString::fromUtf8(declared) : QString()));
    }
    return types;
}

QList<TTableColumn> TSqliteDriver::tableColumns(QSqlDatabase &db, const QString &table) const
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    q.addBindValue(table);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("No se pudieron leer las columnas de %1: %2")
                                 .arg(table, q.lastError().text()));
    QList<TTableColumn> columns;
    while (q.next())
        columns.append(TTableColumn{q.value(0).toString(), TColumnType::fromDeclared(q.value(1).toString()),
                                    q.value(2).toInt() > 0});
    return columns;
}

QString TSqliteDriver::equalsCondition(const QString &column, const QString &placeholder,
                                       const TColumnType &type) const
{
    // The same instant may be stored with or without milliseconds.
    if (type.isDateTime())
        return QStringLiteral("julianday(%1) = julianday(%2)").arg(column, placeholder);
    return TDbDriver::equalsCondition(column, placeholder, type);
}

bool TSqliteDriver::lockedByAnother(QSqlDatabase &db) const
{
    auto *handle = nativeHandle<sqlite3>(db.driver()->handle(), "sqlite3*");
    return handle && (sqlite3_errcode(handle) == SQLITE_BUSY || sqlite3_errcode(handle) == SQLITE_LOCKED);
}

void TSqliteDriver::beginTransaction(QSqlDatabase &db) const
{
    // IMMEDIATE takes the write lock now, so the decision cannot fail half-way
    // because another connection wrote since its first read.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción: %1").arg(q.lastError().text()));
}

bool TSqliteDriver::mustDrawOnSameConnection(QSqlDatabase &db) const
{
    auto *handle = nativeHandle<sqlite3>(db.driver()->handle(), "sqlite3*");
    return handle && sqlite3_txn_state(handle, nullptr) == SQLITE_TXN_WRITE;
}

void TSqliteDriver::configure(QSqlDatabase &db, const TDatabaseLocation &location) const
{
    db.setDatabaseName(location.file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(location.busyTimeoutMs));
}

void TSqliteDriver::afterOpen(QSqlDatabase &db) const
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
}
