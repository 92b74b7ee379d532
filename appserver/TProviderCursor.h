#pragma once

// The open result of a provider's query, handed out in packets. It reads one
// row ahead, so a packet knows whether rows are left, and lets the statement
// go as soon as the last row is out.

#include "IAppServer.h"
#include "TColumnType.h"

#include <QList>
#include <memory>

class QSqlQuery;
class TDbDriver;

class TProviderCursor
{
public:
    // query has been executed.
    TProviderCursor(QSqlQuery &query, const TDbDriver &driver);
    ~TProviderCursor();

    // count < 0: every remaining row.
    TDataPacket fetch(int count);

private:
    QSqlQuery &m_query;
    const TDbDriver &m_driver;
    QList<TColumnType> m_types;
    QList<TProviderColumn> m_columns;
    bool m_pending = false;   // the query stands on a row not yet handed out
};
