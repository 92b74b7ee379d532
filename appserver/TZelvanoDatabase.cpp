#include "TZelvanoDatabase.h"

#include "Exception.h"
#include "ServerRegistry.h"
#include "SqlScripts.h"
#include "TDbConnection.h"
#include "TSqlTokenizer.h"
#include "TStatementAdapter.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

void TZelvanoDatabase::createSchema(const TConnectionParams &params)
{
    createSchema(TDatabaseLocation::fromParams(params));
}

void TZelvanoDatabase::createSchema(const TDatabaseLocation &location)
{
    TDbConnection connection(location, TDbConnection::CreateIfMissing);
    runScript(connection, QString::fromUtf8(kSchemaSql));
}

void TZelvanoDatabase::loadSeed(const TConnectionParams &params)
{
    loadSeed(TDatabaseLocation::fromParams(params));
}

void TZelvanoDatabase::loadSeed(const TDatabaseLocation &location)
{
    TDbConnection connection(location);
    runScript(connection, QString::fromUtf8(kSeedSql));
}

void TZelvanoDatabase::analyze(const TConnectionParams &params)
{
    analyze(TDatabaseLocation::fromParams(params));
}

void TZelvanoDatabase::analyze(const TDatabaseLocation &location)
{
    TDbConnection connection(location);
    if (!connection.driver().plansNeedStatistics())
        return;
    static const QRegularExpression created(QStringLiteral("CREATE TABLE ([A-Z_]+)"));
    for (const QRegularExpressionMatch &table : created.globalMatch(QString::fromUtf8(kSchemaSql))) {
        QSqlQuery q(connection.db());
        // VACUUM too, as autovacuum does after a load: a table's visibility
        // map starts empty, and until it is made every read from an index
        // alone (the summary's counts) visits the table's rows as well.
        if (!q.exec(QStringLiteral("VACUUM (ANALYZE) ") + table.captured(1)))
            throw EDatabaseError(QStringLiteral("No se pudieron calcular las estadísticas de %1: %2")
                                     .arg(table.captured(1), q.lastError().text()));
    }
}

// The transaction is opened and ended here, so a script must not carry its own BEGIN or COMMIT.
void TZelvanoDatabase::runScript(TDbConnection &connection, const QString &script)
{
    const TDbDriver &driver = connection.driver();
    const TStatementAdapter adapter(driver);
    driver.beginTransaction(connection.db());
    for (const QString &text : TSqlTokenizer::splitStatements(script)) {
        const TAdaptedStatement statement = adapter.adapt(text);
        QSqlQuery q(connection.db());
        // A statement with markers is refused before it runs, since a script has no values to
        // bind.
        if (!statement.markers.isEmpty() || !q.exec(statement.text)) {
            // The reason is read before the query is finished and the transaction rolled back, so
            // it is the failed statement's own error.
            const QString reason = statement.markers.isEmpty()
                ? q.lastError().text()
                : QStringLiteral("un guion no lleva parámetros");
            q.finish();
            connection.db().rollback();
            throw EDatabaseError(QStringLiteral("Error en el guion SQL (%1): %2").arg(statement.summary, reason));
        }
    }
    driver.commitTransaction(connection.db());
}
