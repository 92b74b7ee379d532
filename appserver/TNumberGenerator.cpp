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
    if (!m_own)
        m_own = std::make_unique<TDbConnection>(m_main.location());
    return *m_own;
}

bool TNumberGenerator::connectionLost() const
{
    return m_own && m_own->lost();
}

bool TNumberGenerator::lockedByAnother() const
{
    return m_own && m_own->lockedByAnother();
}

void TNumberGenerator::forgetConnection()
{
    m_own.reset();
}

int TNumberGenerator::next(int company, const QString &table, const QString &column)
{
    const QString tableName = m_catalog.tableName(table);
    const TTableColumn &counted = m_catalog.column(tableName, column);
    if (!counted.type.isNumeric())
        throw EDatabaseError(QStringLiteral("La columna %1 de la tabla %2 no es numérica.").arg(column, table));
    m_catalog.column(tableName, QStringLiteral("COD_EMPR"));

    TDbConnection &connection = drawConnection();
    // Both names come from the catalog, never from the caller.
    const TAdaptedStatement statement = TStatementAdapter(connection.driver()).adapt(
        QStringLiteral("INSERT INTO GN_CONSE (COD_EMPR, NOM_TABL, NOM_COLU, VAL_ACTU)"
                       " VALUES (:EMPR, :TABL, :COLU,"
                       " (SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE COD_EMPR = :EMPR))"
                       " ON CONFLICT (COD_EMPR, NOM_TABL, NOM_COLU)"
                       " DO UPDATE SET VAL_ACTU = GN_CONSE.VAL_ACTU + 1"
                       " RETURNING VAL_ACTU")
            .arg(counted.name, tableName));
    QSqlQuery q(connection.db());
    if (!q.prepare(statement.text))
        throw EDatabaseError(QStringLiteral("Error al generar el consecutivo de %1.%2: %3")
                                 .arg(table, column, q.lastError().text()));
    for (const QString &marker : statement.markers) {
        if (marker == QLatin1StringView("EMPR"))
            q.addBindValue(company);
        else if (marker == QLatin1StringView("TABL"))
            q.addBindValue(tableName);
        else
            q.addBindValue(counted.name.toUpper());
    }
    if (!q.exec() || !q.next())
        throw EDatabaseError(QStringLiteral("Error al generar el consecutivo de %1.%2: %3")
                                 .arg(table, column, q.lastError().text()));
    const int number = q.value(0).toInt();
    q.finish();
    return number;
}
