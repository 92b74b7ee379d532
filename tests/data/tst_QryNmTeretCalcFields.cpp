// The request list's calculated fields on 10,000 generated requests and the
// demo ones, with what their lookups find varied row by row: no fund, an
// unknown one, one that is not a fund, no reason or an unknown one, texts
// with trailing blanks, an applicant without an employee row or with one in
// another company only, applicant codes with a half to round (both signs)
// and codes that fit 32 bits, registry entries with empty, blank or null
// values, another program's or another company's. Every value of every row
// that the server sends with the list is the one the per-row lookups find on
// a server without that list; and the list's first screen and each further
// packet cost a fixed number of server calls, however many rows are shown.
// Against the real application server, on SQLite and on PostgreSQL.

#include "DZelvano.h"
#include "DZelvanoDataSets.h"
#include "ServerFixture.h"
#include "TOlderServer.h"
#include "TRecordingServer.h"
#include "UZelvano.h"
#include "ZelvanoStatements.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TBulkGenerator.h"
#include "TConditionClause.h"
#include "TDatabaseLocation.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"
#include "TVelborDBgrid.h"
#include "TZelvanoDatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QTest>
#include <memory>

namespace {

constexpr int kGenerated = 10000;

// The request query as the master form sends it for company 1, and the same
// with the applicant's code left out of some rows.
QString requestList(bool nullCodes)
{
    QString list = QString(ZelvanoStatements::kRequestQuery);
    if (nullCodes)
        list.replace(QStringLiteral("A.COD_EMPL,"),
                     QStringLiteral("CASE WHEN A.CAS_CONT % 29 = 0 THEN NULL ELSE A.COD_EMPL END AS COD_EMPL,"));
    return TConditionClause::AppendCondition(list, QStringLiteral("A.COD_EMPR = :P_FRM_EMPR"));
}

// A value as exactly as it is held: its type, whether it is null, its text,
// and whether that text is a null one.
QString exactly(const QVariant &value)
{
    const QString text = value.toString();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QString::fromLatin1(value.typeName()))
        .arg(value.isNull())
        .arg(text)
        .arg(text.isNull());
}

using TListedRows = QHash<QString, QStringList>;   // key "COD_EMPR/CAS_CONT/RMT_TIPO" -> every field, exactly

} // namespace

class tst_QryNmTeretCalcFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void sameValuesBothWays_data();
    void sameValuesBothWays();
    void firstScreenAndPacketCalls();

private:
    // Every row of the data module's list opened on list, through the real
    // server or one without the list's lookups.
    TListedRows listed(bool older, const QString &list);
    void vary(SDCOMConnection &connection, int first);

    ServerFixture m_fixture;
    std::unique_ptr<TApplication> m_application;
    QStringList m_shown;
};

void tst_QryNmTeretCalcFields::initTestCase()
{
    m_fixture.reset();
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { m_shown << message; };
    QElapsedTimer timer;
    timer.start();
    const int first = TBulkGenerator::generate(TDatabaseLocation::fromParams(HostConnectionParams()), kGenerated);
    std::unique_ptr<SDCOMConnection> connection = m_fixture.connect();
    vary(*connection, first);
    // As zelvano-dbinit leaves a database it has loaded.
    TZelvanoDatabase::analyze(HostConnectionParams());
    qInfo("generated in %lld ms", timer.elapsed());
}

void tst_QryNmTeretCalcFields::cleanupTestCase()
{
    m_application.reset();
}

// What the generator makes the same for every request, made different,
// each variation on its own residue of the case number.
void tst_QryNmTeretCalcFields::vary(SDCOMConnection &connection, int first)
{
    const QString generated = QStringLiteral(" COD_EMPR = 1 AND CAS_CONT >= %1 AND CAS_CONT %2").arg(first);
    // SQLite keeps a text longer than its column's size; PostgreSQL refuses it.
    const QString longName = QStringLiteral("Compra de vivienda de interés social para el trabajador ")
        + (ServerFixture::onPostgres() ? QStringLiteral("    ") : QStringLiteral("y su núcleo familiar"));
    const QStringList statements{
        // Funds: none, unknown, not a fund, others, one with trailing blanks.
        QStringLiteral("INSERT INTO NM_ENTID (COD_EMPR, COD_ENTI, TIP_ENTI, COD_SUCU, NOM_ENTI)"
                       " VALUES (1, 60, 'AFC', 0, 'Fondo con espacios   ')"),
        QStringLiteral("UPDATE NM_TERET SET COD_ENTI = NULL WHERE") + generated.arg(QStringLiteral("% 7 = 0")),
        QStringLiteral("UPDATE NM_TERET SET COD_ENTI = 99 WHERE") + generated.arg(QStringLiteral("% 7 = 1")),
        QStringLiteral("UPDATE NM_TERET SET COD_ENTI = 40 WHERE") + generated.arg(QStringLiteral("% 7 = 2")),
        QStringLiteral("UPDATE NM_TERET SET COD_ENTI = 20 WHERE") + generated.arg(QStringLiteral("% 7 = 3")),
        QStringLiteral("UPDATE NM_TERET SET COD_ENTI = 60 WHERE") + generated.arg(QStringLiteral("% 7 = 4")),
        // Reasons: none, unknown, one only with a trailing blank, others, a long name.
        QStringLiteral("INSERT INTO NM_MRETI (COD_EMPR, COD_RETI, NOM_RETI, DIA_LEGA) VALUES (1, 'LRG', '%1', 30)")
            .arg(longName),
        QStringLiteral("UPDATE NM_TERET SET COD_RETI = NULL WHERE") + generated.arg(QStringLiteral("% 11 = 0")),
        QStringLiteral("UPDATE NM_TERET SET COD_RETI = 'NOX' WHERE") + generated.arg(QStringLiteral("% 11 = 1")),
        QStringLiteral("UPDATE NM_TERET SET COD_RETI = 'VIV ' WHERE") + generated.arg(QStringLiteral("% 11 = 2")),
        QStringLiteral("UPDATE NM_TERET SET COD_RETI = 'EDU' WHERE") + generated.arg(QStringLiteral("% 11 = 3")),
        QStringLiteral("UPDATE NM_TERET SET COD_RETI = 'LRG' WHERE") + generated.arg(QStringLiteral("% 11 = 4")),
        // Applicants: codes with a half to round either way, of either sign,
        // and codes of 32 bits with their own employee and registry rows.
        QStringLiteral("UPDATE NM_TERET SET COD_EMPL = COD_EMPL + 0.5 WHERE") + generated.arg(QStringLiteral("% 17 = 0")),
        QStringLiteral("UPDATE NM_TERET SET COD_EMPL = COD_EMPL + 0.49 WHERE") + generated.arg(QStringLiteral("% 17 = 1")),
        QStringLiteral("UPDATE NM_TERET SET COD_EMPL = -COD_EMPL - 0.5 WHERE") + generated.arg(QStringLiteral("% 17 = 2")),
        QStringLiteral("UPDATE NM_TERET SET COD_EMPL = CAS_CONT + 100000 WHERE") + generated.arg(QStringLiteral("% 19 = 0")),
        QStringLiteral("INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL, LOG_USCO)"
                       " SELECT 1, COD_EMPL + 0.5, CAS_CONT, 'VZelvano', 'MEDIO', 'S' FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 17 = 0")),
        QStringLiteral("INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL, LOG_USCO)"
                       " SELECT 1, COD_EMPL - 0.5, CAS_CONT, 'VZelvano', 'NEGATIVO', 'N' FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 17 = 2")),
        QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE)"
                       " SELECT 1, COD_EMPL, 'Corto', 'Código', 'C32' FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 19 = 0")),
        QStringLiteral("INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL, LOG_USCO)"
                       " SELECT 1, COD_EMPL, CAS_CONT, 'VZelvano', 'TREINTAYDOS', 'N' FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 19 = 0")),
        // Employee rows: none, no internal code, blanks, another company's only.
        QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, COD_INTE)"
                       " SELECT 2, COD_EMPL, 'Otra', 'Empresa', 'X2' FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 13 = 3")),
        QStringLiteral("DELETE FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL IN (SELECT COD_EMPL FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 13 IN (0, 3))")),
        QStringLiteral("UPDATE BI_EMPLE SET COD_INTE = NULL WHERE COD_EMPR = 1 AND COD_EMPL IN (SELECT COD_EMPL FROM"
                       " NM_TERET WHERE") + generated.arg(QStringLiteral("% 13 = 1)")),
        QStringLiteral("UPDATE BI_EMPLE SET NOM_EMPL = 'Ana  ', APE_EMPL = '' WHERE COD_EMPR = 1 AND COD_EMPL IN"
                       " (SELECT COD_EMPL FROM NM_TERET WHERE") + generated.arg(QStringLiteral("% 13 = 2)")),
        // Registry entries: empty, blank and null values, another program's
        // only, another company's beside none.
        QStringLiteral("UPDATE GN_LOGFI SET LOG_USCO = '' WHERE COD_EMPR = 1 AND RMT_REGI >= %1 AND RMT_REGI % 23 = 0")
            .arg(first),
        QStringLiteral("UPDATE GN_LOGFI SET LOG_IDFL = NULL, LOG_USCO = ' ' WHERE COD_EMPR = 1 AND RMT_REGI >= %1"
                       " AND RMT_REGI % 23 = 1").arg(first),
        QStringLiteral("UPDATE GN_LOGFI SET LOG_USCO = NULL, LOG_IDFL = '' WHERE COD_EMPR = 1 AND RMT_REGI >= %1"
                       " AND RMT_REGI % 23 = 2").arg(first),
        QStringLiteral("UPDATE GN_LOGFI SET COD_PROG = 'VOtro' WHERE COD_EMPR = 1 AND RMT_REGI >= %1"
                       " AND RMT_REGI % 23 = 3").arg(first),
        QStringLiteral("INSERT INTO GN_LOGFI (COD_EMPR, COD_EMPL, RMT_REGI, COD_PROG, LOG_IDFL, LOG_USCO)"
                       " SELECT 2, COD_EMPL, CAS_CONT, 'VZelvano', 'OTRA', 'S' FROM NM_TERET WHERE")
            + generated.arg(QStringLiteral("% 23 = 4")),
    };
    for (const QString &statement : statements)
        m_fixture.exec(connection, statement);
}

TListedRows tst_QryNmTeretCalcFields::listed(bool older, const QString &list)
{
    if (older)
        m_fixture.useServer([](const TConnectionParams &params) { return std::make_unique<TOlderServer>(params); });
    std::unique_ptr<SDCOMConnection> connection = m_fixture.connect();
    connection->Open();
    m_fixture.useServer([](const TConnectionParams &params) { return std::make_unique<TZelvanoServer>(params); });
    m_application->CreateForm(DtmZelvano);
    DtmZelvano->setRemoteServer(connection.get());
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    requests->setCommandText(list);
    requests->Params().ParamByName(QStringLiteral("P_FRM_EMPR")).setAsSmallInt(1);
    requests->Open();

    TListedRows rows;
    const QList<TField *> fields = requests->Fields();
    for (int recNo = 1; requests->FetchedCount() >= recNo || requests->FetchMore(); ++recNo) {
        QStringList values;
        for (const TField *field : fields)
            values << exactly(requests->Value(recNo, field));
        const QString key = QStringLiteral("%1/%2/%3")
                                .arg(requests->Value(recNo, DtmZelvano->QryNmTeretCOD_EMPR).toInt())
                                .arg(requests->Value(recNo, DtmZelvano->QryNmTeretCAS_CONT).toInt())
                                .arg(requests->Value(recNo, DtmZelvano->QryNmTeretRMT_TIPO).toInt());
        rows.insert(key, values);
    }
    if (requests->ProviderName() != (older ? QStringLiteral("DtsPNmTeret") : QStringLiteral("DtsPNmTeretCalc")))
        rows.clear();
    m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
    return rows;
}

void tst_QryNmTeretCalcFields::sameValuesBothWays_data()
{
    QTest::addColumn<bool>("nullCodes");
    QTest::newRow("request query") << false;
    QTest::newRow("some applicant codes null") << true;
}

// The same rows as the request query lists, each with the same value in
// every field, calculated or not, to its type and its nulls.
void tst_QryNmTeretCalcFields::sameValuesBothWays()
{
    QFETCH(bool, nullCodes);
    const QString list = requestList(nullCodes);
    std::unique_ptr<SDCOMConnection> reader = m_fixture.connect();
    const int expected = int(m_fixture.rows(*reader, QString(list).replace(QStringLiteral(":P_FRM_EMPR"),
                                                                           QStringLiteral("1"))).size());
    QCOMPARE(expected, kGenerated + 7);

    QElapsedTimer timer;
    timer.start();
    const TListedRows sent = listed(false, list);
    const qint64 sentTime = timer.restart();
    const TListedRows lookedUp = listed(true, list);
    qInfo("sent with the list: %lld ms, looked up: %lld ms", sentTime, timer.elapsed());
    QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));

    QCOMPARE(sent.size(), expected);
    QCOMPARE(lookedUp.size(), expected);
    int differing = 0;
    for (auto it = lookedUp.cbegin(); it != lookedUp.cend(); ++it) {
        const QStringList other = sent.value(it.key());
        if (other == it.value())
            continue;
        if (++differing > 10)
            continue;
        for (qsizetype i = 0; i < it.value().size(); ++i)
            if (other.value(i) != it.value().at(i))
                qWarning("%s %s: looked up %s, sent %s", qPrintable(it.key()),
                         qPrintable(ZelvanoDataSets::kNmTeretFields[i].name.toString()), qPrintable(it.value().at(i)),
                         qPrintable(other.value(i)));
    }
    QCOMPARE(differing, 0);
}

// The list's first screen as the form opens it costs three calls (whether
// the server offers the list with its lookups, the first packet, and the
// current request's workflow task), and two reads beside them (the form's
// web-service settings and user); a re-query three (the old result let go,
// the packet, the task); the grid painting its rows and every field of 25
// of them read, none; each further packet one.
void tst_QryNmTeretCalcFields::firstScreenAndPacketCalls()
{
    m_fixture.useServer([](const TConnectionParams &params) { return std::make_unique<TRecordingServer>(params); });
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
    m_application->CreateForm(DtmZelvano);
    m_application->CreateForm(FrmZelvano, *DtmZelvano);
    auto cleanup = qScopeGuard([this] {
        m_application->FreeComponent(std::exchange(FrmZelvano, nullptr));
        m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
        m_fixture.useServer([](const TConnectionParams &params) { return std::make_unique<TZelvanoServer>(params); });
    });
    auto &server = dynamic_cast<TRecordingServer &>(FrmZelvano->DCOMCnction->AppServer());
    qsizetype seen = 0;
    const auto sentSince = [&server, &seen] {
        QStringList calls;
        for (; seen < server.calls().size(); ++seen) {
            const TRecordedCall &call = server.calls().at(seen);
            QString text = call.operation;
            if (!call.name.isEmpty())
                text += u' ' + call.name;
            if (call.operation == QLatin1String("GetRecords"))
                text += u' ' + QString::number(call.packet);
            calls << text;
        }
        return calls;
    };
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    const auto readScreen = [requests](int first) {
        for (int recNo = first; recNo < first + 25; ++recNo)
            for (const TField *field : requests->Fields())
                requests->DisplayText(recNo, field);
    };

    FrmZelvano->ShowGrid(true);
    FrmZelvano->show();
    QVERIFY(QTest::qWaitForWindowExposed(FrmZelvano));
    FrmZelvano->DBGFrm->viewport()->repaint();
    readScreen(1);
    QCOMPARE(sentSince(), (QStringList{"GetProviderNames", "GetRecords DtsPNmTeretCalc 100",
                                       "GetRecords DtsPWfNhtar -1", "GetRecords DtsPGnWebse -1",
                                       "GetRecords DtsPGnUsuari -1"}));
    QVERIFY(FrmZelvano->DBGFrm->rowAt(FrmZelvano->DBGFrm->viewport()->height() - 1) >= 10);

    FrmZelvano->Requery();
    FrmZelvano->DBGFrm->viewport()->repaint();
    readScreen(1);
    QCOMPARE(sentSince(), (QStringList{"GetRecords DtsPNmTeretCalc 0", "GetRecords DtsPNmTeretCalc 100",
                                       "GetRecords DtsPWfNhtar -1"}));

    readScreen(26);
    readScreen(76);
    QCOMPARE(sentSince(), QStringList{});
    readScreen(101);
    QCOMPARE(sentSince(), QStringList{"GetRecords DtsPNmTeretCalc 100"});
    readScreen(201);
    QCOMPARE(sentSince(), QStringList{"GetRecords DtsPNmTeretCalc 100"});
    QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
}

QTEST_MAIN(tst_QryNmTeretCalcFields)
#include "tst_QryNmTeretCalcFields.moc"
