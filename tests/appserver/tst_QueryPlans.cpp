// The plans of every statement the module sends, on 10^4 generated requests
// loaded and analyzed as zelvano-dbinit does: none reads a whole large table
// (but the list, read a packet at a time from its start), none loops over a
// large table per row, and the list reads nothing whole before its first row.
// So an index dropped, or statistics missing, fails here; bench_plans checks
// the same at 10^6 requests. On SQLite, and on PostgreSQL with
// ZELVANO_TEST_DB=postgres.

#include "QueryPlans.h"
#include "TestPostgres.h"

#include "TBulkGenerator.h"
#include "TDatabaseLocation.h"
#include "TZelvanoDatabase.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TModuleStatement)

class tst_QueryPlans : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void plans_data();
    void plans();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QueryPlans> m_plans;
};

void tst_QueryPlans::initTestCase()
{
    TDatabaseLocation location;
    if (qEnvironmentVariable("ZELVANO_TEST_DB") == QLatin1StringView("postgres")) {
        location = TestPostgresLocation();
    } else {
        QVERIFY(m_dir.isValid());
        location = TDatabaseLocation::sqlite(m_dir.filePath(QStringLiteral("plans.db")));
    }
    TZelvanoDatabase::createSchema(location);
    TZelvanoDatabase::loadSeed(location);
    TBulkGenerator::generate(location, 10000);
    TZelvanoDatabase::analyze(location);
    m_plans = std::make_unique<QueryPlans>(location);
}

void tst_QueryPlans::plans_data()
{
    QTest::addColumn<TModuleStatement>("statement");
    for (const TModuleStatement &statement : QueryPlans::moduleStatements())
        QTest::newRow(qPrintable(statement.name)) << statement;
}

void tst_QueryPlans::plans()
{
    QFETCH(TModuleStatement, statement);
    const TStatementPlan plan = m_plans->explain(statement);
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(u'\n') + QStringLiteral("\n") + plan.plan));
}

QTEST_GUILESS_MAIN(tst_QueryPlans)
#include "tst_QueryPlans.moc"
