#include "TTableCatalog.h"

#include "Exception.h"
#include "TDbConnection.h"

#include <QRegularExpression>

TTableCatalog::TTableCatalog(TDbConnection &connection)
    : m_connection(connection)
{
}

const TTableCatalog::TTable &TTableCatalog::table(const QString &name)
{
    const QString key = name.trimmed().toUpper();
    auto it = m_tables.constFind(key);
    if (it != m_tables.constEnd())
        return *it;
    // Only plain names reach the catalog query; it binds them anyway.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QList<TTableColumn> columns;
    if (plain.match(key).hasMatch())
        columns = m_connection.driver().tableColumns(m_connection.db(), key);
    if (columns.isEmpty())
        throw EDatabaseError(QStringLiteral("La tabla %1 no existe en la base de datos.").arg(name));
    // SQLite keeps the spelling of the schema, PostgreSQL folds to lower case;
    // either way the unquoted upper-case name addresses it.
    return *m_tables.insert(key, TTable{key, columns});
}

const QList<TTableColumn> &TTableCatalog::columns(const QString &name)
{
    return table(name).columns;
}

QString TTableCatalog::tableName(const QString &name)
{
    return table(name).name;
}

const TTableColumn &TTableCatalog::column(const QString &tableName, const QString &columnName)
{
    for (const TTableColumn &c : table(tableName).columns) {
        if (c.name.compare(columnName.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    }
    throw EDatabaseError(QStringLiteral("La columna %1 no existe en la tabla %2.").arg(columnName, tableName));
}
