#include "TProviderCursor.h"

#include "Exception.h"
#include "TDbDriver.h"
#include "TServerCursor.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// For a column the database cannot trace to a declared type (an expression).
TColumnType typeOfValue(const QSqlField &field)
{
    // Integers and booleans all become Int, and dates become date-times; anything else keeps the
    // default type of TColumnType.
    TColumnType t;
    t.known = true;
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        t.type = QMetaType::Int;
        break;
    case QMetaType::Double:
        t.type = QMetaType::Double;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        t.type = QMetaType::QDateTime;
        break;
    case QMetaType::QByteArray:
        t.type = QMetaType::QByteArray;
        break;
    default:
        break;
    }
    return t;
}

} // namespace

TResultShape TProviderCursor::describe(QSqlQuery &query, const TDbDriver &driver)
{
    TResultShape shape;
    const QSqlRecord record = query.record();
    const QList<TColumnType> declared = driver.describe(query);
    for (int i = 0; i < record.count(); ++i) {
        // value(i) gives a default entry instead of failing when the driver describes fewer
        // columns than the record has.
        TColumnType t = declared.value(i);
        if (!t.known) {
            t = typeOfValue(record.field(i));
            shape.stable = false;
        }
        shape.types.append(t);
        TProviderColumn column;
        column.name = record.fieldName(i);
        column.type = t.type;
        column.size = t.size;
        column.fixed = t.fixed;
        shape.columns.append(column);
    }
    return shape;
}

TProviderCursor::TProviderCursor(QSqlQuery &query, const TDbDriver &driver, TResultShape shape)
    : m_query(&query), m_driver(driver), m_shape(std::move(shape))
{
    // The query belongs to the caller and must outlive this object. An empty result is released at
    // once.
    m_pending = m_query->next();
    if (!m_pending)
        refill(-1);
}

// m_server is declared before m_query, so the cursor has already been moved in when batch() is
// called on it.
TProviderCursor::TProviderCursor(std::unique_ptr<TServerCursor> cursor, const TDbDriver &driver,
                                 TResultShape shape)
    : m_server(std::move(cursor)), m_query(&m_server->batch()), m_driver(driver), m_shape(std::move(shape))
{
    m_pending = m_query->next();
    if (!m_pending)
        refill(-1);
}

// A result let go before its end (the data set closed or queried again)
// lets go of its statement too: an open SQLite statement holds its snapshot.
TProviderCursor::~TProviderCursor()
{
    if (!m_server && m_pending)
        m_query->finish();
}

void TProviderCursor::refill(int wanted)
{
    if (m_server && !m_server->exhausted()) {
        // The extra row is the lookahead: a packet of 50 that has used up a batch of 20 wants 30
        // and fetches 31, leaving the last one pending.
        m_server->fetch(wanted < 0 ? -1 : wanted + 1);
        m_pending = m_query->next();
    }
    if (m_pending)
        return;
    m_query->finish();
    if (m_server)
        m_server->close();
}

TDataPacket TProviderCursor::fetch(int count)
{
    // Later calls repeat the failure, since an empty packet with eof set would pass for a complete
    // result.
    if (!m_failure.isEmpty())
        throw EDatabaseError(m_failure);
    TDataPacket packet;
    packet.columns = m_shape.columns;
    packet.rows = TPacketRows(int(m_shape.types.size()));
    // A count of 0 returns the columns alone, with eof still telling whether rows exist.
    while (m_pending && (count < 0 || packet.rows.size() < count)) {
        try {
            m_pending = m_driver.appendRowAndNext(*m_query, m_shape.types, packet.rows);
        } catch (const EDatabaseError &failure) {
            // Stepping the statement again would start its result over: the
            // rest of this result is lost, and says so until it is read again.
            m_failure = failure.Message();
            m_pending = false;
            m_query->finish();
            throw;
        }
        // Runs even when the packet is already full: wanted is then 0 and a single row is fetched,
        // just to settle eof.
        if (!m_pending)
            refill(count < 0 ? -1 : count - int(packet.rows.size()));
    }
    packet.eof = !m_pending;
    return packet;
}
