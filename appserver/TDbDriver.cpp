#include "TDbDriver.h"

#include "Exception.h"
#include "NaiveDateTime.h"
#include "TDatabaseLocation.h"
#include "TPacketRows.h"
#include "TPostgresDriver.h"
#include "TSqliteDriver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

std::unique_ptr<TDbDriver> TDbDriver::create(Kind kind)
{
    if (kind == Postgres)
        return std::make_unique<TPostgresDriver>();
    return std::make_unique<TSqliteDriver>();
}

TDbDriver::~TDbDriver() = default;

// Prefers the database's text, then the driver's, and falls back to Qt's combined text when both
// are blank.
QString TDbDriver::errorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    if (!database.isEmpty())
        return database;
    const QString driver = error.driverText().trimmed();
    return driver.isEmpty() ? error.text() : driver;
}

void TDbDriver::open(QSqlDatabase &db, const TDatabaseLocation &location) const
{
    configure(db, location);
    if (!db.open()) {
        // The driver's text may repeat connection data, so the password is masked before the text
        // enters the message. An empty password is skipped, because replacing an empty text would
        // insert the mask between all characters.
        QString reason = db.lastError().text();
        if (!location.password.isEmpty())
            reason.replace(location.password, QStringLiteral("****"));
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos %1; verifique que esté "
                                            "disponible y los datos de conexión.\nDetalle: %2")
                                 .arg(location.describe(), reason.simplified()));
    }
    afterOpen(db);
}

QVariant TDbDriver::toDatabase(const QVariant &value) const
{
    // Date-times travel as wall-clock text on both databases: SQLite stores it
    // as it is, PostgreSQL reads it into timestamp(3) without any time zone.
    // A QDateTime is written as it reads on its own clock.
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        // A null date-time is bound as a null string, the same type its text form would have.
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toDateTime().toString(format));
    case QMetaType::QDate:
        // A plain date gets a time part as well, so both kinds are stored in one format and
        // compare correctly as text.
        return value.isNull() ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(NaiveDateTime(value.toDate()).toString(format));
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toInt());
    case QMetaType::Float:
        return value.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(value.toDouble());
    default:
        break;
    }
    return value;
}

QVariant TDbDriver::fromDatabase(const QVariant &value, const TColumnType &type) const
{
    // Without a declared type, as for a computed column, there is nothing to convert to, so the
    // driver's value passes unchanged.
    if (!type.known)
        return value;
    // The null keeps the column's type, so a reader still sees an Int or a QDateTime column.
    if (value.isNull())
        return QVariant(QMetaType(type.type));
    switch (type.type) {
    case QMetaType::Short:
    case QMetaType::Int:
        return QVariant(value.toInt());
    case QMetaType::Double:
        return QVariant(value.toDouble());
    case QMetaType::QDateTime:
        return QVariant(ToNaive(value.toDateTime()));
    case QMetaType::QByteArray:
        return QVariant(value.toByteArray());
    default:
        break;
    }
    QString text = value.toString();
    // CHAR(5) holding "AB" comes back as "AB" and three blanks, whether or not the database pads
    // it. Longer text is not cut.
    if (type.fixed && text.size() < type.size)
        text = text.leftJustified(type.size, u' ');
    return QVariant(text);
}

QVariant TDbDriver::columnValue(const QSqlQuery &query, int column, const TColumnType &type) const
{
    return fromDatabase(query.value(column), type);
}

// query must already stand on a row, so the caller makes the first next() itself and then loops
// while this returns true. The current row is appended even when the result is false.
bool TDbDriver::appendRowAndNext(QSqlQuery &query, const QList<TColumnType> &types, TPacketRows &rows) const
{
    rows.startRow();
    for (int i = 0; i < types.size(); ++i)
        rows.append(columnValue(query, i, types.at(i)));
    if (query.next())
        return true;
    // next() returns false both at the end and on a failure; only lastError() tells them apart.
    // Without this check a broken read would pass for a complete, shorter result.
    if (query.lastError().isValid())
        throw EDatabaseError(QStringLiteral("No se pudieron leer los registros: %1").arg(errorText(query.lastError())));
    return false;
}

// The column type is ignored here; it is a parameter for drivers whose comparison depends on it.
QString TDbDriver::equalsCondition(const QString &column, const QString &placeholder,
                                   const TColumnType &) const
{
    return column + QStringLiteral(" = ") + placeholder;
}

void TDbDriver::commitTransaction(QSqlDatabase &db) const
{
    if (!db.commit())
        throw EDatabaseError(QStringLiteral("No se pudo confirmar la transacción: %1")
                                 .arg(db.lastError().text()));
}

void TDbDriver::rollbackTransaction(QSqlDatabase &db) const
{
    if (!db.rollback())
        throw EDatabaseError(QStringLiteral("No se pudo cancelar la transacción: %1")
                                 .arg(db.lastError().text()));
}

// Only knows whether Qt still holds the connection open; a driver that can detect a dropped server
// has to override this.
bool TDbDriver::connectionLost(QSqlDatabase &db) const
{
    return !db.isOpen();
}

bool TDbDriver::lockedByAnother(QSqlDatabase &) const
{
    return false;
}

bool TDbDriver::keepsResultsOnServer() const
{
    return false;
}

void TDbDriver::runTogether(QSqlDatabase &, const std::vector<TStep> &, std::size_t, QSqlQuery &) const
{
    throw EDatabaseError(QStringLiteral("Esta base de datos no guarda cursores en el servidor."));
}

void TDbDriver::send(QSqlDatabase &, const QString &) const
{
    throw EDatabaseError(QStringLiteral("Esta base de datos no guarda cursores en el servidor."));
}

void TDbDriver::forgetPrepared(QSqlDatabase &, const QString &) const
{
}

bool TDbDriver::stepsPacketsApart() const
{
    return false;
}

void TDbDriver::makeReadOnly(QSqlDatabase &) const
{
}

bool TDbDriver::plansNeedStatistics() const
{
    return false;
}

bool TDbDriver::mustDrawOnSameConnection(QSqlDatabase &) const
{
    return false;
}

void TDbDriver::afterOpen(QSqlDatabase &) const
{
}
