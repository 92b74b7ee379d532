#include "TServerCursor.h"

#include "Exception.h"
#include "TCursorConnection.h"
#include "TDbConnection.h"

#include <QSqlError>

TServerCursor::TServerCursor(TCursorConnection &connection, const QString &select, const QVariantList &values,
                             int count)
    : m_connection(connection), m_name(connection.open()), m_batch(connection.connection().db())
{
    try {
        m_connection.run([&] {
            TDbConnection &db = m_connection.connection();
            db.driver().declareCursor(db.db(), m_name, select, values);
        });
        m_declared = true;
        fetch(count);
    } catch (...) {
        close();
        throw;
    }
}

TServerCursor::~TServerCursor()
{
    close();
}

void TServerCursor::fetch(int count)
{
    // A batch is read whole into memory (not forward-only): another cursor's
    // statement may run before its rows are read.
    const QString statement = count < 0 ? QStringLiteral("FETCH ALL FROM ") + m_name
                                        : QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(m_name);
    try {
        m_connection.run([&] {
            if (!m_batch.exec(statement))
                throw EDatabaseError(TDbDriver::errorText(m_batch.lastError()));
        });
    } catch (...) {
        close();
        throw;
    }
    m_exhausted = count < 0 || m_batch.size() < count;
}

void TServerCursor::close() noexcept
{
    if (!m_open)
        return;
    m_open = false;
    m_exhausted = true;
    try {
        m_connection.close(m_name, m_declared);
    } catch (const EDatabaseError &) {
        // The connection is gone, and its cursors with it; the next call
        // finds it lost.
    }
}
