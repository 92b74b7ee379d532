#pragma once

// A provider's result kept on the database server as a cursor and fetched a
// batch at a time, so that a packet costs the rows it holds whatever the size
// of the whole result (PostgreSQL would send all of it before the first row).
// The cursor is closed when the object goes, and as soon as it fails.

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class TCursorConnection;

class TServerCursor
{
public:
    // Declares the cursor over select (in the driver's dialect) with values
    // bound, and fetches its first batch of count rows, in one round trip.
    // Throws EDatabaseError with the database's text.
    TServerCursor(TCursorConnection &connection, const QString &select, const QVariantList &values, int count);
    ~TServerCursor();
    TServerCursor(const TServerCursor &) = delete;
    TServerCursor &operator=(const TServerCursor &) = delete;

    // The rows of the last batch, before its first one until read.
    QSqlQuery &batch() { return m_batch; }
    // Whether the last batch held the last row.
    bool exhausted() const { return m_exhausted; }
    // The next count rows into batch(); count < 0: every row left. Throws
    // EDatabaseError, and the cursor is closed then.
    void fetch(int count);
    // Closes the cursor once its last row is read, and lets its last batch go.
    void close() noexcept;

private:
    TCursorConnection &m_connection;
    QSqlQuery m_batch;
    QString m_name;   // empty once closed
    bool m_exhausted = false;
};
