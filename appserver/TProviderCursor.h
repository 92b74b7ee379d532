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
    ~TProviderCursor();

    // count < 0: every remaining row.
    TDataPacket fetch(int count);

private:
    QSqlQuery &m_query;
    const TDbDriver &m_driver;
    TResultShape m_shape;
    bool m_pending = false;   // the query stands on a row not yet handed out
};
