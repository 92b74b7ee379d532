#include "TServerCursor.h"

#include "Exception.h"
#include "TCursorConnection.h"
#include "TDbConnection.h"

TServerCursor::TServerCursor(TCursorConnection &connection, const QString &select, const QVariantList &values,
                             int count)
    : m_connection(connection), m_batch(connection.connection().db())
{
    m_name = m_connection.declare(select, values, count, m_batch);
    m_exhausted = m_batch.size() < count;
}

TServerCursor::~TServerCursor()
{
    close();
}

void TServerCursor::fetch(int count)
{
    // A batch is read whole into memory: another cursor's statement may run
    // before its rows are read.
    try {
        m_connection.fetch(m_name, count, m_batch);
    } catch (...) {
        close();
        throw;
    }
    m_exhausted = count < 0 || m_batch.size() < count;
}

void TServerCursor::close() noexcept
{
    m_exhausted = true;
    m_batch.finish();
    if (m_name.isEmpty())
        return;
    try {
        m_connection.close(std::exchange(m_name, QString()));
    } catch (const EDatabaseError &) {
        // The connection is gone, and its cursors with it; the next call
        // finds it lost.
    }
}
