// Date-times stay the wall-clock readings the database keeps, in a zone with
// daylight saving (the test runs with TZ=Europe/Madrid): a reading the spring
// change skips (2024-03-31 02:30) and one the autumn change repeats
// (2024-10-27 02:30) go through a posted row, a provider, the display, a
// bound parameter in a WHERE and the optimistic check of a second post
// exactly as typed, on SQLite and on PostgreSQL.

#include "Exception.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"

#include <QDateTime>
#include <QTest>
#include <functional>
#include <memory>

namespace {

const QString kRequest = QStringLiteral(
    "SELECT A.ACT_USUA, A.ACT_HORA, A.CAS_CONT, A.COD_EMPR, A.RMT_TIPO, A.FEC_INIC"
    " FROM NM_TERET A WHERE A.COD_EMPR = 1 AND A.CAS_CONT = 1008");

// Request 1008 as the module edits it, on the fields this test needs.
std::unique_ptr<SClientDataSet> openRequest(SDCOMConnection &connection)
{
    auto ds = std::make_unique<SClientDataSet>();
    ds->setRemoteServer(&connection);
    ds->setProviderName(QStringLiteral("DtsPNmTeret"));
    ds->setSMainTable(QStringLiteral("NM_TERET"));
    ds->setSAuditFields(true);
    ds->setPrimaryIndex({QStringLiteral("COD_EMPR"), QStringLiteral("CAS_CONT"), QStringLiteral("RMT_TIPO")});
    ds->AddField(QStringLiteral("ACT_USUA"), ftString, 8);
    ds->AddField(QStringLiteral("ACT_HORA"), ftDateTime);
    ds->AddField(QStringLiteral("CAS_CONT"), ftInteger);
    ds->AddField(QStringLiteral("COD_EMPR"), ftSmallint);
    ds->AddField(QStringLiteral("RMT_TIPO"), ftInteger);
    ds->AddField(QStringLiteral("FEC_INIC"), ftDateTime);
    ds->setCommandText(kRequest);
    ds->Open();
    return ds;
}

// What posting the start ran into; empty when the row was stored.
QString postStart(SClientDataSet &ds, const QString &typed)
{
    ds.Edit();
    try {
        ds.FieldByName(QStringLiteral("FEC_INIC"))->setAsString(typed);
        ds.Post();
        return {};
    } catch (const Exception &e) {
        ds.Cancel();
        return e.Message();
    }
}

// The stored value as the database itself writes it as text, to the second.
QString storedText(const ServerFixture &server, SDCOMConnection &connection)
{
    const QVariantMap row = server.row(
        connection, QStringLiteral("SELECT CONCAT(FEC_INIC, '') AS T FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1008"));
    return row.value(QStringLiteral("T")).toString().left(19);
}

// The requests whose start equals the bound parameter.
QList<int> casesStartingAt(SDCOMConnection &connection, const std::function<void(TParam &)> &bind)
{
    SClientDataSet ds;
    ds.setRemoteServer(&connection);
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setCommandText(QStringLiteral("SELECT CAS_CONT FROM NM_TERET WHERE COD_EMPR = 1 AND FEC_INIC = :P_FEC_INIC"));
    bind(ds.Params().ParamByName(QStringLiteral("P_FEC_INIC")));
    ds.Open();
    QList<int> found;
    for (ds.First(); !ds.Eof(); ds.Next())
        found.append(ds.Fields().at(0)->AsInteger());
    return found;
}

} // namespace

class tst_NaiveDateTimeRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void roundTrip_data();
    void roundTrip();
    void readsWhatTheDatabaseWrote_data();
    void readsWhatTheDatabaseWrote();
    void bothOccurrencesOfARepeatedHourAreOneReading();

private:
    ServerFixture m_server;
    std::unique_ptr<SDCOMConnection> m_connection;
};

void tst_NaiveDateTimeRoundTrip::initTestCase()
{
    // The cases mean something only where 02:30 of 31 March 2024 is skipped.
    QVERIFY2(!QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid(), "run with TZ=Europe/Madrid");
}

void tst_NaiveDateTimeRoundTrip::init()
{
    m_connection.reset();
    m_server.reset();
    m_connection = m_server.connect();
}

void tst_NaiveDateTimeRoundTrip::roundTrip_data()
{
    QTest::addColumn<QString>("typed");         // as the approver types and reads it
    QTest::addColumn<QString>("stored");        // as the database writes it
    QTest::addColumn<QString>("later");         // the value of a second post
    QTest::addColumn<QString>("laterStored");
    QTest::newRow("skipped by the spring change")
        << "31/03/2024 02:30:00" << "2024-03-31 02:30:00" << "31/03/2024 02:59:59" << "2024-03-31 02:59:59";
    QTest::newRow("repeated by the autumn change")
        << "27/10/2024 02:30:00" << "2024-10-27 02:30:00" << "27/10/2024 02:00:00" << "2024-10-27 02:00:00";
    QTest::newRow("midnight of the spring change")
        << "31/03/2024" << "2024-03-31 00:00:00" << "31/03/2024 02:00:00" << "2024-03-31 02:00:00";
    QTest::newRow("winter")
        << "15/01/2024 02:30:00" << "2024-01-15 02:30:00" << "15/01/2024 03:30:00" << "2024-01-15 03:30:00";
}

void tst_NaiveDateTimeRoundTrip::roundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, later);
    QFETCH(QString, laterStored);

    // Written through a posted row, and posted again over the value it holds.
    auto mine = openRequest(*m_connection);
    TField *mineStart = mine->FieldByName(QStringLiteral("FEC_INIC"));
    QCOMPARE(postStart(*mine, typed), QString());
    QCOMPARE(mineStart->DisplayText(), typed);
    QCOMPARE(storedText(m_server, *m_connection), stored);
    QCOMPARE(postStart(*mine, later), QString());
    QCOMPARE(storedText(m_server, *m_connection), laterStored);
    QCOMPARE(postStart(*mine, typed), QString());
    QCOMPARE(storedText(m_server, *m_connection), stored);

    // Read back through a provider on another connection, and shown.
    auto other = m_server.connect();
    auto theirs = openRequest(*other);
    TField *start = theirs->FieldByName(QStringLiteral("FEC_INIC"));
    QCOMPARE(start->DisplayText(), typed);
    QCOMPARE(start->AsString(), typed);
    QCOMPARE(start->AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), stored);

    // Compared in a WHERE: the value read, and the value typed.
    const QDateTime read = start->AsDateTime();
    QCOMPARE(casesStartingAt(*other, [&](TParam &p) { p.setAsDateTime(read); }), QList<int>{1008});
    QCOMPARE(casesStartingAt(*other, [&](TParam &p) {
                 p.setDataType(ftDateTime);
                 p.setValue(typed);
             }),
             QList<int>{1008});

    // The optimistic check of a post finds the row as it was read.
    QCOMPARE(postStart(*theirs, later), QString());
    QCOMPARE(start->DisplayText(), later);
    QCOMPARE(storedText(m_server, *other), laterStored);
}

void tst_NaiveDateTimeRoundTrip::readsWhatTheDatabaseWrote_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("skipped by the spring change") << "2024-03-31 02:30:00.250" << "31/03/2024 02:30:00";
    QTest::newRow("repeated by the autumn change") << "2024-10-27 02:30:00.000" << "27/10/2024 02:30:00";
}

// A value that the database holds without the module having written it is
// shown as stored and is the original of the next post.
void tst_NaiveDateTimeRoundTrip::readsWhatTheDatabaseWrote()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    m_server.exec(*m_connection,
                  QStringLiteral("UPDATE NM_TERET SET FEC_INIC = '%1' WHERE COD_EMPR = 1 AND CAS_CONT = 1008").arg(stored));
    auto ds = openRequest(*m_connection);
    TField *start = ds->FieldByName(QStringLiteral("FEC_INIC"));
    QCOMPARE(start->DisplayText(), shown);
    QCOMPARE(start->AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), stored);
    QCOMPARE(postStart(*ds, QStringLiteral("01/04/2024 02:30:00")), QString());
    QCOMPARE(storedText(m_server, *m_connection), QStringLiteral("2024-04-01 02:30:00"));
}

// 02:30 of 27 October 2024 happens twice in Madrid, an hour apart; as a
// wall-clock reading both are the same value, and giving a field the other
// occurrence is no change.
void tst_NaiveDateTimeRoundTrip::bothOccurrencesOfARepeatedHourAreOneReading()
{
    const QDateTime summer = QDateTime::fromString(QStringLiteral("2024-10-27T00:30:00Z"), Qt::ISODate).toLocalTime();
    const QDateTime winter = QDateTime::fromString(QStringLiteral("2024-10-27T01:30:00Z"), Qt::ISODate).toLocalTime();
    QCOMPARE(summer.time(), QTime(2, 30));
    QCOMPARE(winter.time(), QTime(2, 30));

    auto mine = openRequest(*m_connection);
    TField *start = mine->FieldByName(QStringLiteral("FEC_INIC"));
    for (const QDateTime &given : {summer, winter}) {
        mine->Edit();
        start->setAsDateTime(given);
        mine->Post();
        QCOMPARE(storedText(m_server, *m_connection), QStringLiteral("2024-10-27 02:30:00"));
    }
    auto theirs = openRequest(*m_connection);
    const QDateTime read = theirs->FieldByName(QStringLiteral("FEC_INIC"))->AsDateTime();
    theirs->Edit();
    for (const QDateTime &given : {summer, winter}) {
        theirs->FieldByName(QStringLiteral("FEC_INIC"))->setAsDateTime(given);
        QCOMPARE(theirs->FieldByName(QStringLiteral("FEC_INIC"))->AsDateTime(), read);
        QCOMPARE(casesStartingAt(*m_connection, [&](TParam &p) { p.setAsDateTime(given); }), QList<int>{1008});
    }
    theirs->Cancel();
}

QTEST_GUILESS_MAIN(tst_NaiveDateTimeRoundTrip)
#include "tst_NaiveDateTimeRoundTrip.moc"
