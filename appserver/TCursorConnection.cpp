#include "TCursorConnection.h"

#include "Exception.h"
#include "TDbConnection.h"

#include <QSqlError>
#include <QSqlQuery>

TCursorConnection::TCursorConnection(const TDatabaseLocation &location)
    : m_connection(std::make_unique<TDbConnection>(location))
{
    // A cursor's plan is costed for every row of its result, which makes the
    // server compile it to machine code (JIT) for a large list; a packet
    // reads a hundred rows, and the compiling took most of its time.
    execute(QStringLiteral("SET jit = off"));
}

TCursorConnection::~TCursorConnection() = default;

bool TCursorConnection::lost()
{
    return m_connection->lost();
}

void TCursorConnection::execute(const QString &statement)
{
    QSqlQuery q(m_connection->db());
    if (!q.exec(statement))
        throw EDatabaseError(TDbDriver::errorText(q.lastError()));
}

QString TCursorConnection::open()
{
    if (m_open == 0)
        execute(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY"));
    ++m_open;
    return QStringLiteral("zelvano_cursor_%1").arg(++m_named);
}

void TCursorConnection::close(const QString &name, bool declared)
{
    --m_open;
    // Ending the transaction closes every cursor in it; COMMIT also ends
    // one that a failed step aborted.
    if (m_open == 0)
        execute(QStringLiteral("COMMIT"));
    else if (declared)
        execute(QStringLiteral("CLOSE ") + name);
}
