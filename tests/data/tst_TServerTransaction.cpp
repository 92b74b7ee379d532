// The transaction guard of a decision against the real application server:
// what it leaves written on each way out of its scope.

#include "ServerFixture.h"
#include "TServerTransaction.h"

#include "Exception.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TZelvanoServer.h"

#include <QTest>

// Inserts one row inside a TServerTransaction, leaves the scope in the way the data row asks for,
// and then counts the rows that remain. The insert and the transaction go through m_connection,
// while the count goes through m_reader, so uncommitted work does not show up in it. init resets
// the fixture and opens both connections anew for each data row, so a row may drop m_connection
// without affecting the next.
class tst_TServerTransaction : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scopeExit_data();
    void scopeExit();

private:
    int tasks();

    ServerFixture m_fixture;
    std::unique_ptr<SDCOMConnection> m_connection;
    std::unique_ptr<SDCOMConnection> m_reader;
};

void tst_TServerTransaction::init()
{
    m_fixture.reset();
    m_connection = m_fixture.connect();
    m_reader = m_fixture.connect();
}

void tst_TServerTransaction::cleanup()
{
    m_connection.reset();
    m_reader.reset();
}

// The workflow rows of case 1001 that another server instance sees.
int tst_TServerTransaction::tasks()
{
    SClientDataSet reader;
    reader.setRemoteServer(m_reader.get());
    reader.setProviderName(QStringLiteral("DtsPTemporal"));
    reader.setCommandText(QStringLiteral("SELECT * FROM WF_NHTAR WHERE CAS_CONT = 1001"));
    reader.Open();
    return reader.RecordCount();
}

void tst_TServerTransaction::scopeExit_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("throwInScope");
    QTest::addColumn<QString>("failing");   // a transaction method of the server that fails
    // The case starts with one row: 1 means the insert was undone, 2 that it stayed.
    QTest::addColumn<int>("tasksAfter");
    // A part of the message that must leave the scope; empty means nothing may be thrown.
    QTest::addColumn<QString>("raised");

    QTest::newRow("committed") << true << false << "" << 2 << "";
    QTest::newRow("left without commit") << false << false << "" << 1 << "";
    QTest::newRow("left by an exception") << false << true << "" << 1 << "en la decisión";
    QTest::newRow("commit fails: cancelled") << true << false << "ConfirmarTransaccion" << 1 << "inyectada";
    // Two failures meet here. The one thrown in the scope must come out, not the "falla inyectada"
    // of the cancel: an exception that escaped a destructor during unwinding would end the
    // program.
    QTest::newRow("cancel fails: the scope's own failure leaves")
        << false << true << "CancelarTransaccion" << 1 << "en la decisión";
}

void tst_TServerTransaction::scopeExit()
{
    QFETCH(bool, commit);
    QFETCH(bool, throwInScope);
    QFETCH(QString, failing);
    QFETCH(int, tasksAfter);
    QFETCH(QString, raised);

    auto &server = dynamic_cast<TZelvanoServer &>(m_connection->AppServer());
    // Fails only the server call whose detail equals failing; with an empty failing it lets
    // everything through.
    server.setFailureInjector([failing](const QString &, const QString &detail) {
        if (!failing.isEmpty() && detail == failing)
            throw EDatabaseError(QStringLiteral("falla inyectada"));
    });
    QString message;
    try {
        // Lives inside the try block, so its destructor has already run when the handler reads the
        // message or the checks below begin.
        TServerTransaction transaction(server);
        m_fixture.exec(*m_connection,
                       QStringLiteral("INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT,"
                                      " COD_FLUJ, COD_RESP, FEC_REGI) VALUES ('AGOMEZ', SYSDATE, 'A', 1, 1001, 3, 7,"
                                      " 79845123, SYSDATE)"));
        if (throwInScope)
            throw Exception(QStringLiteral("falla en la decisión"));
        if (commit)
            transaction.commit();
    } catch (const Exception &e) {
        message = e.Message();
    }
    QVERIFY2(raised.isEmpty() ? message.isEmpty() : message.contains(raised), qPrintable(message));
    server.setFailureInjector({});
    // A cancel that failed leaves the rollback to the server's connection.
    if (failing == QLatin1String("CancelarTransaccion"))
        m_connection.reset();
    else
        QVERIFY(!server.inTransaction());
    // Must come after the reset above: when the cancel failed, the insert is undone only once
    // m_connection is gone.
    QCOMPARE(tasks(), tasksAfter);
}

QTEST_MAIN(tst_TServerTransaction)
#include "tst_TServerTransaction.moc"
