// The plans of every statement the module sends, at a volume of requests:
// the schema, the demo data and N generated requests loaded and analyzed as
// zelvano-dbinit does, then each statement explained. It prints each plan and
// what in it would grow with the requests (a scan of a whole large table, a
// loop over one per row, a list that reads all rows before its first one),
// and ends with status 1 when any plan has such a step.
//
//   bench_plans [N]      (default 1000000)
//
// On a SQLite file of its own, or on PostgreSQL when ZELVANO_PG_HOST,
// ZELVANO_PG_PORT, ZELVANO_PG_DATABASE, ZELVANO_PG_USER and
// ZELVANO_PG_PASSWORD name a database (whose tables it replaces).

#include "QueryPlans.h"
#include "TestPostgres.h"

#include "Exception.h"
#include "TBulkGenerator.h"
#include "TDatabaseLocation.h"
#include "TZelvanoDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int requests = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    TDatabaseLocation location = TDatabaseLocation::sqlite(dir.filePath(QStringLiteral("plans.db")));
    if (qEnvironmentVariableIsSet("ZELVANO_PG_HOST")) {
        location = TestPostgresLocation();
    }
    int failing = 0;
    try {
        QElapsedTimer timer;
        timer.start();
        TZelvanoDatabase::createSchema(location);
        TZelvanoDatabase::loadSeed(location);
        TBulkGenerator::generate(location, requests);
        TZelvanoDatabase::analyze(location);
        std::printf("%s, %d requests loaded and analyzed in %lld ms\n\n", qPrintable(location.describe()), requests,
                    timer.elapsed());
        QueryPlans plans(location);
        for (const TModuleStatement &statement : QueryPlans::moduleStatements()) {
            const TStatementPlan plan = plans.explain(statement);
            std::printf("== %s%s: %s\n%s", qPrintable(statement.name), statement.streamed ? " (in packets)" : "",
                        plan.problems.isEmpty() ? "flat" : "GROWS", qPrintable(plan.plan));
            for (const QString &problem : plan.problems)
                std::printf("   !! %s\n", qPrintable(problem));
            std::printf("\n");
            failing += plan.problems.isEmpty() ? 0 : 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_plans: %s\n", qPrintable(exceptionMessage(e)));
        return 2;
    }
    std::printf("%d of %d statements grow with the requests\n", failing, int(QueryPlans::moduleStatements().size()));
    return failing == 0 ? 0 : 1;
}
