#pragma once

// The open result of a provider's query, handed out in packets: the executed
// query itself, or a cursor on the database server read a batch at a time.
// It reads one row ahead, so a packet knows whether rows are left, and lets
// the statement go as soon as the last row is out.

#include "IAppServer.h"
#include "TColumnType.h"

#include <QList>
#include <memory>

class QSqlQuery;
class TDbDriver;
class TServerCursor;

// The columns of a query's result and how their values are read.
struct TResultShape
{
    QList<TColumnType> types;
    QList<TProviderColumn> columns;
    // Every column has a declared type, so the shape holds for every
    // execution of the same statement (an expression's type comes from its
    // values and may differ from one execution to the next).
    bool stable = true;
};

class TProviderCursor
{
public:
    // The shape of query's result; query has been executed.
    static TResultShape describe(QSqlQuery &query, const TDbDriver &driver);

    // query has been executed.
    TProviderCursor(QSqlQuery &query, const TDbDriver &driver, TResultShape shape);
    // cursor has fetched its first batch.
    TProviderCursor(std::unique_ptr<TServerCursor> cursor, const TDbDriver &driver, TResultShape shape);
    ~TProviderCursor();

    // count < 0: every remaining row.
    TDataPacket fetch(int count);

private:
    // The rows at hand are read: a cursor on the server fetches its next
    // batch, of the rows the packet still wants (< 0: all) and one ahead;
    // with none left the statement goes.
    void refill(int wanted);

    std::unique_ptr<TServerCursor> m_server;
    QSqlQuery *m_query;       // the rows at hand: the query, or the cursor's last batch
    const TDbDriver &m_driver;
    TResultShape m_shape;
    bool m_pending = false;   // the query stands on a row not yet handed out
    QString m_failure;        // why the rest of the result could not be read
};
