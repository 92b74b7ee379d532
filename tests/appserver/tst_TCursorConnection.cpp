// The connection that holds the providers' cursors, on the PostgreSQL
// fixture (in a schema of its own): a cursor's declaration is prepared once
// per text and connection however often the list opens, a step that fails
// in the middle of what went together is told with the server's text and
// leaves the connection (and the other cursors on it) usable, and a closed
// cursor keeps no rows.

#include "Exception.h"
#include "TCursorConnection.h"
#include "TDbConnection.h"
#include "TServerCursor.h"
#include "TestPostgres.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTest>
#include <memory>

class tst_TCursorConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void preparedOncePerConnection();
    void failedStepLeavesConnectionUsable_data();
    void failedStepLeavesConnectionUsable();
    void closedCursorKeepsNoRows();

private:
    void sql(const QString &statement);
    int preparedDeclarations();
    std::unique_ptr<TDbConnection> m_setup;
    std::unique_ptr<TCursorConnection> m_cursors;
    TDatabaseLocation m_location;
};

namespace {

const QString kNumbers = QStringLiteral("SELECT N FROM T_CURSOR WHERE N > $1 ORDER BY N");

// The values of the rows at hand of a cursor's batch.
QList<int> rowsOf(TServerCursor &cursor)
{
    QList<int> rows;
    while (cursor.batch().next())
        rows << cursor.batch().value(0).toInt();
    return rows;
}

} // namespace

void tst_TCursorConnection::initTestCase()
{
    m_location = TestPostgresLocation();
    m_setup = std::make_unique<TDbConnection>(m_location);
    sql(QStringLiteral("CREATE SCHEMA IF NOT EXISTS zelvano_cursors"));
    m_location.schema = QStringLiteral("zelvano_cursors");
    m_setup = std::make_unique<TDbConnection>(m_location);
    sql(QStringLiteral("DROP TABLE IF EXISTS T_CURSOR"));
    sql(QStringLiteral("CREATE TABLE T_CURSOR (N INTEGER NOT NULL)"));
    sql(QStringLiteral("INSERT INTO T_CURSOR SELECT generate_series(1, 10)"));
}

void tst_TCursorConnection::init()
{
    m_cursors.reset();
    m_cursors = std::make_unique<TCursorConnection>(m_location);
}

void tst_TCursorConnection::sql(const QString &statement)
{
    QSqlQuery q(m_setup->db());
    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
}

// What the cursors' connection holds prepared: its own session's statements.
int tst_TCursorConnection::preparedDeclarations()
{
    QSqlQuery q(m_cursors->connection().db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE 'DECLARE %'"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The list opened again, with other values, parses its declaration no
// more: the server holds one. Two open at once over the same text are two
// cursors, each with its declaration.
void tst_TCursorConnection::preparedOncePerConnection()
{
    {
        TServerCursor first(*m_cursors, kNumbers, {0}, 3);
        QCOMPARE(rowsOf(first), (QList<int>{1, 2, 3}));
    }
    {
        TServerCursor again(*m_cursors, kNumbers, {6}, 3);
        QCOMPARE(rowsOf(again), (QList<int>{7, 8, 9}));
        QVERIFY(!again.exhausted());
        again.fetch(-1);
        QCOMPARE(rowsOf(again), (QList<int>{10}));
    }
    QCOMPARE(preparedDeclarations(), 1);

    TServerCursor one(*m_cursors, kNumbers, {0}, 2);
    TServerCursor other(*m_cursors, kNumbers, {5}, 2);
    QCOMPARE(rowsOf(one), (QList<int>{1, 2}));
    QCOMPARE(rowsOf(other), (QList<int>{6, 7}));
    one.fetch(2);
    QCOMPARE(rowsOf(one), (QList<int>{3, 4}));
    QCOMPARE(preparedDeclarations(), 2);
}

void tst_TCursorConnection::failedStepLeavesConnectionUsable_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<bool>("droppedAfterUse");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("othersOpen");
    for (const bool others : {false, true}) {
        const char *beside = others ? ", another cursor open" : ", alone";
        QTest::addRow("missing table%s", beside)
            << QStringLiteral("SELECT N FROM T_MISSING") << false << QStringLiteral("does not exist") << others;
        QTest::addRow("table dropped after its declaration was prepared%s", beside)
            << QStringLiteral("SELECT N FROM T_GONE") << true << QStringLiteral("does not exist") << others;
        QTest::addRow("fails at the first fetch%s", beside)
            << QStringLiteral("SELECT 10 / (N - 3) FROM T_CURSOR ORDER BY N") << false
            << QStringLiteral("division by zero") << others;
    }
}

// The declaration, its transaction and the first fetch go together: one
// that fails stops the rest, and the connection goes on as before it.
void tst_TCursorConnection::failedStepLeavesConnectionUsable()
{
    QFETCH(QString, select);
    QFETCH(bool, droppedAfterUse);
    QFETCH(QString, reason);
    QFETCH(bool, othersOpen);
    if (droppedAfterUse) {
        sql(QStringLiteral("DROP TABLE IF EXISTS T_GONE"));
        sql(QStringLiteral("CREATE TABLE T_GONE (N INTEGER)"));
        {
            TServerCursor used(*m_cursors, select, {}, 5);
            QCOMPARE(rowsOf(used), QList<int>{});
        }
        // The close ends the cursor's transaction without waiting for the
        // answer: the drop waits for it.
        sql(QStringLiteral("DROP TABLE T_GONE"));
    }
    std::unique_ptr<TServerCursor> other;
    if (othersOpen) {
        other = std::make_unique<TServerCursor>(*m_cursors, kNumbers, QVariantList{0}, 2);
        QCOMPARE(rowsOf(*other), (QList<int>{1, 2}));
    }
    try {
        TServerCursor failing(*m_cursors, select, {}, 5);
        QFAIL("the cursor opened");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
    }
    QVERIFY(!m_cursors->lost());
    if (other) {
        other->fetch(-1);
        QCOMPARE(rowsOf(*other), (QList<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    }
    TServerCursor after(*m_cursors, kNumbers, {8}, 5);
    QCOMPARE(rowsOf(after), (QList<int>{9, 10}));
    QVERIFY(after.exhausted());
}

// The rows of a batch go with the cursor's close, and a result read whole
// on any of the server's connections goes once it is finished.
void tst_TCursorConnection::closedCursorKeepsNoRows()
{
    const auto holds = [](const QSqlQuery &query) {
        const QVariant handle = query.result()->handle();
        return handle.isValid() && *static_cast<void *const *>(handle.constData()) != nullptr;
    };
    TServerCursor cursor(*m_cursors, kNumbers, {0}, 4);
    QVERIFY(holds(cursor.batch()));
    cursor.fetch(-1);
    QCOMPARE(rowsOf(cursor).size(), 6);
    cursor.close();
    QVERIFY(!holds(cursor.batch()));

    QSqlQuery whole(m_setup->db());
    QVERIFY(whole.exec(QStringLiteral("SELECT N FROM T_CURSOR")));
    QVERIFY(whole.next());
    QVERIFY(holds(whole));
    whole.finish();
    QVERIFY(!holds(whole));
}

QTEST_GUILESS_MAIN(tst_TCursorConnection)
#include "tst_TCursorConnection.moc"
