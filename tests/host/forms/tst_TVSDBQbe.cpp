// The filter's whole-day date condition in a zone whose daylight-saving
// change skips midnight (the test runs with TZ=America/Santiago, where
// 8 September 2024 starts at 01:00): the day still starts at its 00:00 and
// the filter finds the requests of that day, and only those.

#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TConditionClause.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"
#include "TVSDBQbe.h"

#include <QDateTime>
#include <QTest>

namespace {

// Sets requests around the edges of 8 September 2024, lets the filter build its condition for that
// day, and runs the query again with the condition and its parameters. The query has a WHERE of
// its own, so the condition must be joined to that one. initTestCase() first makes sure the zone
// is one where the day's midnight is skipped.
const QString kRequests = QStringLiteral("SELECT A.CAS_CONT, A.FEC_INIC FROM NM_TERET A WHERE A.COD_EMPR = 1");

} // namespace

class tst_TVSDBQbe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wholeDayFromItsMidnight();
};

void tst_TVSDBQbe::initTestCase()
{
    // In a zone that has this midnight the date would be valid and the test would pass without
    // meeting the case it is for.
    QVERIFY2(!QDateTime(QDate(2024, 9, 8), QTime(0, 0)).isValid(), "run with TZ=America/Santiago");
}

void tst_TVSDBQbe::wholeDayFromItsMidnight()
{
    ServerFixture server;
    server.reset();
    auto connection = server.connect();
    server.exec(*connection, QStringLiteral("UPDATE NM_TERET SET FEC_INIC = '2024-09-07 23:30:00.000'"));
    server.exec(*connection,
                QStringLiteral("UPDATE NM_TERET SET FEC_INIC = '2024-09-08 00:30:00.000' WHERE CAS_CONT = 1008"));
    server.exec(*connection,
                QStringLiteral("UPDATE NM_TERET SET FEC_INIC = '2024-09-09 00:00:00.000' WHERE CAS_CONT = 1009"));

    SClientDataSet requests;
    requests.setRemoteServer(connection.get());
    requests.setProviderName(QStringLiteral("DtsPTemporal"));
    requests.AddField(QStringLiteral("CAS_CONT"), ftInteger);
    requests.AddField(QStringLiteral("FEC_INIC"), ftDateTime);
    requests.setCommandText(kRequests);
    requests.Open();
    TVSDBQbe qbe;
    qbe.SetDataset(&requests);
    qbe.SetCriterion(QStringLiteral("FEC_INIC"), QStringLiteral("08/09/2024"));
    TVSDBQbe::TParamList params;
    const QString condition = qbe.Condition(params);

    // Re-queried as the master form does.
    SClientDataSet filtered;
    filtered.setRemoteServer(connection.get());
    filtered.setProviderName(QStringLiteral("DtsPTemporal"));
    filtered.setCommandText(TConditionClause::AppendCondition(kRequests, condition));
    for (const auto &[name, value] : std::as_const(params))
        filtered.Params().ParamByName(name).setAsDateTime(value.toDateTime());
    filtered.Open();
    QList<int> found;
    for (filtered.First(); !filtered.Eof(); filtered.Next())
        found.append(filtered.FieldByName(QStringLiteral("CAS_CONT"))->AsInteger());
    QCOMPARE(found, QList<int>{1008});
}

QTEST_MAIN(tst_TVSDBQbe)
#include "tst_TVSDBQbe.moc"
