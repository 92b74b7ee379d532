#include "TSqliteDriver.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TDatabaseLocation.h"
#include "TPacketRows.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <limits>
#include <sqlite3.h>

namespace {

template <typename T>
T *nativeHandle(const QVariant &handle, const char *typeName)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<T *const *>(handle.constData());
}

bool isAscii(const char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (uchar(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// A value as Qt's SQLite driver reads it.
QVariant qtValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        // Read as the database stores it: SQLite would otherwise convert the
        // text to UTF-16 in a buffer of its own first.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}

} // namespace

QSqlDatabase TSqliteDriver::addDatabase(const QString &connectionName) const
{
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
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

// Rows are read from the statement itself: Qt's driver would make a QVariant
// of every value of every row, and turn every text into UTF-16, before the
// packet took them. The statement stands on the row the query last gave, so
// stepping it goes on from there; the query is finished when no row is left.
bool TSqliteDriver::appendRowAndNext(QSqlQuery &query, const QList<TColumnType> &types, TPacketRows &rows) const
{
    auto *stmt = nativeHandle<sqlite3_stmt>(query.result()->handle(), "sqlite3_stmt*");
    if (!stmt)
        return TDbDriver::appendRowAndNext(query, types, rows);
    rows.startRow();
    for (int i = 0; i < types.size(); ++i)
        appendColumn(stmt, i, types.at(i), rows);
    const int status = sqlite3_step(stmt);
    if (status == SQLITE_ROW)
        return true;
    if (status != SQLITE_DONE)
        throw EDatabaseError(QStringLiteral("No se pudieron leer los registros: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)))));
    return false;
}

// The value fromDatabase gives for the column, without a QVariant of the
// stored value where the column's type takes it as it is stored.
void TSqliteDriver::appendColumn(sqlite3_stmt *stmt, int column, const TColumnType &type, TPacketRows &rows) const
{
    const int storage = sqlite3_column_type(stmt, column);
    if (type.known && storage == SQLITE_NULL) {
        rows.appendNull(type.type);
        return;
    }
    if (type.known && storage == SQLITE_INTEGER
        && (type.type == QMetaType::Short || type.type == QMetaType::Int)) {
        const qint64 value = sqlite3_column_int64(stmt, column);
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            rows.appendInt(int(value));
            return;
        }
    }
    if (type.known && type.type == QMetaType::Double && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
        rows.appendDouble(sqlite3_column_double(stmt, column));
        return;
    }
    if (type.known && storage == SQLITE_TEXT && (type.type == QMetaType::QString || type.isDateTime())) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        if (isAscii(text, size)) {
            if (type.isDateTime() || (type.fixed && size < type.size))
                rows.append(fromDatabase(QVariant(QString::fromLatin1(text, size)), type));
            else
                rows.appendLatin1(text, size);
            return;
        }
    }
    rows.append(fromDatabase(qtValue(stmt, column), type));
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

void TSqliteDriver::makeReadOnly(QSqlDatabase &db) const
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA query_only = ON")))
        throw EDatabaseError(errorText(q.lastError()));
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
