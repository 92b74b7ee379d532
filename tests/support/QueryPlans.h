#pragma once

// The plans the database makes for every statement the module sends, on the
// tables as loaded and analyzed, and what would make one cost more as the
// requests grow: a scan of a whole large table (other than the one a list
// read a packet at a time walks through, row by row, from its start), a
// loop that visits all rows of a large table per row of another, or a step
// that reads all rows before the first one (a sort, a hash, a temporary
// index) in such a list. Used by the plan test at a small size and by
// bench_plans at 10^6 requests.

#include "TDatabaseLocation.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct TModuleStatement
{
    QString name;                     // what the module reads or writes with it
    QString text;                     // in the module's dialect, as it sends it
    QMap<QString, QVariant> values;   // by upper-case marker name
    bool streamed = false;            // read a packet at a time (on PostgreSQL through a cursor)
};

struct TStatementPlan
{
    QString plan;            // as the database prints it
    QStringList problems;    // empty: the plan stays flat in the number of requests
};

class QueryPlans
{
public:
    // Every statement the module sends, its text the module's own
    // (ZelvanoStatements.h) or the provider's, with values from the demo
    // data of company 1.
    static QList<TModuleStatement> moduleStatements();

    // Tables with at least this many rows count as large.
    static constexpr int kLargeTable = 1000;

    explicit QueryPlans(const TDatabaseLocation &location);
    ~QueryPlans();

    // Throws EDatabaseError when the database cannot explain it.
    TStatementPlan explain(const TModuleStatement &statement);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
