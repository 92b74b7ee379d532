#include "TReminderDatabase.h"

#include "Exception.h"
#include "TStatementAdapter.h"

#include <QSqlQuery>
#include <QSqlRecord>

TReminderDatabase::TReminderDatabase(const TDatabaseLocation &location) : m_connection(location)
{
}

QSqlQuery TReminderDatabase::run(const QString &text, const QVariantMap &values)
{
    const TDbDriver &driver = m_connection.driver();
    const TAdaptedStatement statement = TStatementAdapter(driver).adapt(text);
    QSqlQuery query(m_connection.db());
    if (!query.prepare(statement.text))
        throw EDatabaseError(QStringLiteral("Error al preparar %1: %2")
                                 .arg(statement.summary, TDbDriver::errorText(query.lastError())));
    for (qsizetype i = 0; i < statement.markers.size(); ++i) {
        const auto value = values.constFind(statement.markers.at(i));
        if (value == values.cend())
            throw Exception(QStringLiteral("%1: falta el valor de :%2").arg(statement.summary, statement.markers.at(i)));
        query.bindValue(int(i), driver.toDatabase(*value));
    }
    if (!query.exec())
        throw EDatabaseError(QStringLiteral("Error en %1: %2")
                                 .arg(statement.summary, TDbDriver::errorText(query.lastError())));
    return query;
}

QList<QVariantMap> TReminderDatabase::Select(const QString &text, const QVariantMap &values)
{
    QSqlQuery query = run(text, values);
    const TDbDriver &driver = m_connection.driver();
    const QList<TColumnType> types = driver.describe(query);
    const QSqlRecord record = query.record();
    QList<QVariantMap> rows;
    while (query.next()) {
        QVariantMap row;
        for (int column = 0; column < record.count(); ++column)
            row.insert(record.fieldName(column).toUpper(), driver.columnValue(query, column, types.value(column)));
        rows.append(row);
    }
    if (query.lastError().isValid())
        throw EDatabaseError(QStringLiteral("Error al leer: %1").arg(TDbDriver::errorText(query.lastError())));
    return rows;
}

int TReminderDatabase::Execute(const QString &text, const QVariantMap &values)
{
    return run(text, values).numRowsAffected();
}

TReminderDatabase::TTransaction::TTransaction(TReminderDatabase &database) : m_database(database)
{
    m_database.m_connection.driver().beginTransaction(m_database.m_connection.db());
}

TReminderDatabase::TTransaction::~TTransaction()
{
    if (!m_open)
        return;
    try {
        m_database.m_connection.driver().rollbackTransaction(m_database.m_connection.db());
    } catch (...) {
        // Nothing to add to the failure that brought us here.
    }
}

// A failed commit leaves the guard open: the destructor then rolls back.
void TReminderDatabase::TTransaction::Commit()
{
    m_database.m_connection.driver().commitTransaction(m_database.m_connection.db());
    m_open = false;
}
