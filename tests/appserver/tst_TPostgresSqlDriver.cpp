// The server's own PostgreSQL driver under Qt's SQL interface, on the
// PostgreSQL fixture, through the connections the server opens: values
// travel both ways as Qt's driver gave them, a statement is prepared on the
// server only when it runs again and let go of with the next statement once
// the query goes, a failure keeps the server's text and SQLSTATE and leaves
// the connection usable, and transactions commit and roll back.

#include "TDbConnection.h"
#include "TestPostgres.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

class tst_TPostgresSqlDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesTravelTyped_data();
    void valuesTravelTyped();
    void preparedWhenRunAgain();
    void failureKeepsServerText();
    void transactions();

private:
    int prepared();
    std::unique_ptr<TDbConnection> m_connection;
};

void tst_TPostgresSqlDriver::initTestCase()
{
    m_connection = std::make_unique<TDbConnection>(TestPostgresLocation());
    QSqlQuery q(m_connection->db());
    QVERIFY2(q.exec(QStringLiteral("CREATE TEMPORARY TABLE T_DRIVER (N INTEGER)")), qPrintable(q.lastError().text()));
}

// The statements prepared by name in the connection's session.
int tst_TPostgresSqlDriver::prepared()
{
    QSqlQuery q(m_connection->db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void tst_TPostgresSqlDriver::valuesTravelTyped_data()
{
    QTest::addColumn<QVariant>("bound");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("integer") << QVariant(-42) << "INTEGER" << QVariant(-42);
    QTest::newRow("small integer") << QVariant(7) << "SMALLINT" << QVariant(7);
    QTest::newRow("big integer") << QVariant(qlonglong(1) << 40) << "BIGINT" << QVariant(qlonglong(1) << 40);
    QTest::newRow("double, shortest form") << QVariant(0.1) << "DOUBLE PRECISION" << QVariant(0.1);
    QTest::newRow("numeric") << QVariant(1234567.25) << "NUMERIC(12,2)" << QVariant(1234567.25);
    QTest::newRow("text with accents") << QVariant(QStringLiteral("Señora Núñez ☃")) << "VARCHAR(30)"
                                       << QVariant(QStringLiteral("Señora Núñez ☃"));
    QTest::newRow("empty text is not null") << QVariant(QStringLiteral("")) << "TEXT" << QVariant(QStringLiteral(""));
    QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>()) << "TEXT"
                               << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("null integer") << QVariant(QMetaType::fromType<int>()) << "INTEGER"
                                  << QVariant(QMetaType::fromType<int>());
    QTest::newRow("boolean") << QVariant(true) << "BOOLEAN" << QVariant(true);
    QTest::newRow("bytes with a zero") << QVariant(QByteArray("a\0b\xff", 4)) << "BYTEA"
                                       << QVariant(QByteArray("a\0b\xff", 4));
    QTest::newRow("date") << QVariant(QDate(2026, 2, 28)) << "DATE" << QVariant(QDate(2026, 2, 28));
    QTest::newRow("quote and backslash") << QVariant(QStringLiteral("O'Brien \\ 'x'")) << "TEXT"
                                         << QVariant(QStringLiteral("O'Brien \\ 'x'"));
}

void tst_TPostgresSqlDriver::valuesTravelTyped()
{
    QFETCH(QVariant, bound);
    QFETCH(QString, type);
    QFETCH(QVariant, read);
    QSqlQuery q(m_connection->db());
    QVERIFY(q.prepare(QStringLiteral("SELECT CAST($1 AS %1) AS V").arg(type)));
    q.bindValue(0, bound);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    const QVariant value = q.value(0);
    QCOMPARE(value.isNull(), read.isNull());
    QCOMPARE(value.metaType(), read.metaType());
    QCOMPARE(value, read);
    QCOMPARE(q.record().fieldName(0), QStringLiteral("v"));
}

// Once: the unnamed statement, nothing prepared. Again: prepared by name
// as it runs, and run by that name from then on. Gone: let go of with the
// next statement.
void tst_TPostgresSqlDriver::preparedWhenRunAgain()
{
    const int before = prepared();
    auto q = std::make_unique<QSqlQuery>(m_connection->db());
    QVERIFY(q->prepare(QStringLiteral("SELECT N FROM generate_series(1, $1) N")));
    for (int run = 1; run <= 3; ++run) {
        q->bindValue(0, run + 1);
        QVERIFY2(q->exec(), qPrintable(q->lastError().text()));
        QCOMPARE(q->size(), run + 1);
        QVERIFY(q->last());
        QCOMPARE(q->value(0).toInt(), run + 1);
        QCOMPARE(prepared(), before + (run == 1 ? 0 : 1));
    }
    q.reset();
    QCOMPARE(prepared(), before);
}

// The server's text and SQLSTATE, as Qt's driver gave them; the next
// statement runs.
void tst_TPostgresSqlDriver::failureKeepsServerText()
{
    QSqlQuery q(m_connection->db());
    QVERIFY(!q.exec(QStringLiteral("SELECT X FROM T_MISSING")));
    const QString text = TDbDriver::errorText(q.lastError());
    QVERIFY2(text.contains(QStringLiteral("relation \"t_missing\" does not exist")), qPrintable(text));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42P01"));
    QVERIFY(q.prepare(QStringLiteral("SELECT 1 / $1")));
    q.bindValue(0, 0);
    QVERIFY(!q.exec());
    QVERIFY2(TDbDriver::errorText(q.lastError()).contains(QStringLiteral("division by zero")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("SELECT 2")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QVERIFY(!m_connection->lost());
}

void tst_TPostgresSqlDriver::transactions()
{
    QSqlDatabase &db = m_connection->db();
    QSqlQuery q(db);
    const auto count = [&q] { return q.exec(QStringLiteral("SELECT COUNT(*) FROM T_DRIVER")) && q.next() ? q.value(0).toInt() : -1; };
    QVERIFY(db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO T_DRIVER VALUES (1)")));
    QCOMPARE(q.numRowsAffected(), 1);
    QVERIFY(db.rollback());
    QCOMPARE(count(), 0);
    QVERIFY(db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO T_DRIVER VALUES (2)")));
    QVERIFY(db.commit());
    QCOMPARE(count(), 1);
    // A transaction a failure aborted does not commit.
    QVERIFY(db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO T_DRIVER VALUES (3)")));
    QVERIFY(!q.exec(QStringLiteral("SELECT X FROM T_MISSING")));
    QVERIFY(!db.commit());
    QCOMPARE(count(), 1);
}

QTEST_GUILESS_MAIN(tst_TPostgresSqlDriver)
#include "tst_TPostgresSqlDriver.moc"
