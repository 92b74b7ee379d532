/*
 * Draws a number in one pass through next(): the catalog resolves the names, drawConnection()
 * picks where to run, drawStatement() supplies the upsert, and the row it returns carries the
 * number. The catalog checks come first, so a bad name throws before a connection is opened or SQL
 * is built. Statement texts are cached apart from the connection and outlive it.
 */
#include "TNumberGenerator.h"

#include "Exception.h"
#include "TDbConnection.h"
#include "TStatementAdapter.h"
#include "TTableCatalog.h"

#include <QSqlError>
#include <QSqlQuery>

TNumberGenerator::TNumberGenerator(TDbConnection &main, TTableCatalog &catalog)
    : m_main(main), m_catalog(catalog)
{
}

TNumberGenerator::~TNumberGenerator() = default;

TDbConnection &TNumberGenerator::drawConnection()
{
    // SQLite has a single writer: while this instance's own connection holds
    // the write lock a second connection could only wait for it.
    if (m_main.driver().mustDrawOnSameConnection(m_main.db()))
        return m_main;
    // Opened from the main connection's location, so both reach the same database.
    if (!m_own)
        m_own = std::make_unique<TDbConnection>(m_main.location());
    return *m_own;
}

bool TNumberGenerator::connectionLost() const
{
    // While draws run on the main connection m_own stays null, and a loss there is not reported
    // here.
    return m_own && m_own->lost();
}

bool TNumberGenerator::lockedByAnother() const
{
    return m_own && m_own->lockedByAnother();
}

void TNumberGenerator::forgetConnection()
{
    // The cached statements stay: they hold adapted text and markers, nothing tied to the closed
    // connection.
    m_own.reset();
}

const TAdaptedStatement &TNumberGenerator::drawStatement(const QString &table, const QString &column)
{
    const QString key = table + u'.' + column;
    auto known = m_statements.constFind(key);
    if (known != m_statements.cend())
        return known.value();
    // Both names come from the catalog, never from the caller.
    TAdaptedStatement statement = TStatementAdapter(m_main.driver()).adapt(
        QStringLiteral("INSERT INTO GN_CONSE (COD_EMPR, NOM_TABL, NOM_COLU, VAL_ACTU)"
                       " VALUES (:EMPR, :TABL, :COLU,"
                       " (SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE COD_EMPR = :EMPR))"
                       " ON CONFLICT (COD_EMPR, NOM_TABL, NOM_COLU)"
                       " DO UPDATE SET VAL_ACTU = GN_CONSE.VAL_ACTU + 1"
                       " RETURNING VAL_ACTU")
            .arg(column, table));
    // The reference points into the hash and may dangle after a later insert, so use it before
    // asking for another statement.
    return m_statements.insert(key, std::move(statement)).value();
}

int TNumberGenerator::next(int company, const QString &table, const QString &column)
{
    const QString tableName = m_catalog.tableName(table);
    const TTableColumn &counted = m_catalog.column(tableName, column);
    if (!counted.type.isNumeric())
        throw EDatabaseError(QStringLiteral("La columna %1 de la tabla %2 no es numérica.").arg(column, table));
    // Called only for its throw: the statement filters the table by COD_EMPR, so a table without
    // that column is refused here.
    m_catalog.column(tableName, QStringLiteral("COD_EMPR"));

    TDbConnection &connection = drawConnection();
    const TAdaptedStatement &statement = drawStatement(tableName, counted.name);
    QSqlError refused;
    QSqlQuery *q = connection.prepared(statement.text, refused);
    if (!q)
        throw EDatabaseError(QStringLiteral("Error al generar el consecutivo de %1.%2: %3")
                                 .arg(table, column, refused.text()));
    // Values go by position, so a marker listed twice, as EMPR may be, is bound at each of its
    // places.
    for (int i = 0; i < int(statement.markers.size()); ++i) {
        const QString &marker = statement.markers.at(i);
        if (marker == QLatin1StringView("EMPR"))
            q->bindValue(i, company);
        else if (marker == QLatin1StringView("TABL"))
            q->bindValue(i, tableName);
        else
            q->bindValue(i, counted.name.toUpper());
    }
    // With no GN_CONSE row and a column maximum of 41, the insert stores and returns 42; the next
    // draw conflicts and returns 43 without using the maximum. A company with no rows starts at 1.
    const bool drawn = q->exec() && q->next();
    const int number = drawn ? q->value(0).toInt() : 0;
    // Done with its row, so that the statement holds no lock until its next run.
    const QSqlError error = q->lastError();
    // finish() resets the result, so the number and the error are copied out before it.
    q->finish();
    if (!drawn)
        throw EDatabaseError(QStringLiteral("Error al generar el consecutivo de %1.%2: %3")
                                 .arg(table, column, error.text()));
    return number;
}
