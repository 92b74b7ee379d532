// What the data module and the mail service send to the application server,
// recorded at the server while the module lists the requests, approves one,
// rejects another and mails both notices: every provider call, statement and
// method call, checked against one table of the texts as the module writes
// them, with their parameters' names and types and the packet sizes. Nothing
// outside the table is sent. Against the real application server (SQLite,
// and the same cases on PostgreSQL) and the run's SMTP server.

#include "DecisionFixture.h"
#include "TRecordingServer.h"

#include "DCorreos.h"
#include "DZelvano.h"
#include "UZelvano.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TField.h"
#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The texts, exactly as the module writes them.
const QString kRequestQuery = QStringLiteral(
    " SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,         A.CAS_CONT, A.COD_EMPR, B.COD_RESP,         A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL,         A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,         A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA,         A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,         A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,         A.DIR_INMU, A.DES_CRIP, A.MOT_RECH,         A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,         BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,         A.FEC_ESCR                             FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE A.COD_EMPR = B.COD_EMPR    AND A.CAS_CONT = B.CAS_CONT    AND BI_EMPLE.COD_EMPR = B.COD_EMPR    AND BI_EMPLE.COD_EMPL = B.COD_RESP    AND B.RMT_CONT = 1 ");
const QString kRegistryQuery = QStringLiteral(
    " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL = :P_COD_EMPL  AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG ");
const QStringList kLegalDaysLines{QStringLiteral("SELECT * FROM NM_MRETI"), QStringLiteral(" WHERE COD_EMPR = :pCOD_EMPR"), QStringLiteral("   AND COD_RETI = :pCOD_RETI")};
const QString kWithdrawalInsert = QStringLiteral(
    "INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT,  COD_EMPR, COD_EMPL, NRO_CONT, NRO_CONS,  TIP_RETI, FEC_DOCU, FEC_LEGA, COD_RETI,  FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA,                       DES_CRIP, FNA_CESA,  NUM_CASO, NOM_FUNA, CAR_FUNA, RMT_PROA,   FEC_ESCR, MAT_INMO) VALUES (:P_ACT_USUA, SYSDATE, 'A', :P_CAS_CONT,         :P_COD_EMPR, :P_COD_EMPL, :P_NRO_CONT, :P_NRO_CONS,         :P_TIP_RETI, TRUNC(SYSDATE), :P_FEC_LEGA, :P_COD_RETI,         :P_FEC_VENC, :P_VAL_MONT, :P_NOM_BEPA, :P_IDE_BEPA,                                   :P_DES_CRIP, :P_FNA_CESA,         :P_NUM_CASO, :P_NOM_FUNA, :P_CAR_FUNA, :P_RMT_PROA,          :P_FEC_ESCR, :p_MAT_INMO)");
const QString kTaskInsert = QStringLiteral(
    "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR,                       CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,                       COD_PROC, COD_RESP, COD_EMPL, NRO_CONT,                       FEC_REGI, COD_ESTA) VALUES (:P_ACT_USUA, :P_ACT_HORA, :P_ACT_ESTA, :P_COD_EMPR,         :P_CAS_CONT, :P_RMT_CONT, :P_PAD_CONT, :P_COD_FLUJ,         :P_COD_PROC, :P_COD_RESP, :P_COD_EMPL, :P_NRO_CONT,         :P_FEC_REGI, :P_COD_ESTA) ");
const QString kMailboxQuery = QStringLiteral(
    " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ");
const QString kMailNameQuery = QStringLiteral(
    " SELECT NOM_VARI FROM NM_VARIG  WHERE COD_VARI = 'NOM_MAIL'    AND COD_EMPR = ");
const QString kAddressQuery = QStringLiteral(
    " SELECT BOX_MAIL  FROM BI_EMPLE  WHERE (COD_EMPR = :P_COD_EMPR) AND        (COD_EMPL = :P_COD_EMPL) ");

// The request query as the master form sends it: restricted to the current
// company, the module's own condition kept in parentheses.
QString restrictedToCompany(const QString &query)
{
    const qsizetype where = query.indexOf(QLatin1String(" WHERE ")) + 6;
    return query.left(where) + QStringLiteral(" (") + query.mid(where)
           + QStringLiteral(") AND A.COD_EMPR = :P_FRM_EMPR");
}

// Lines added to a query one by one, as its text then reads.
QString linesText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

TRecordedCall records(const char *provider, const QString &text, const QStringList &params, int packet = -1)
{
    return {QStringLiteral("GetRecords"), QString::fromLatin1(provider), text, params, packet};
}

TRecordedCall invokes(const char *method, const QString &text = {}, const QStringList &params = {})
{
    return {QStringLiteral("Invoke"), QString::fromLatin1(method), text, params, 0};
}

TRecordedCall stores(const char *provider, const char *table, const QStringList &columns)
{
    return {QStringLiteral("ApplyUpdate"), QString::fromLatin1(provider), QString::fromLatin1(table), columns, 0};
}

// Everything the module sends in the scenario below, for company 1.
const QList<QPair<const char *, TRecordedCall>> &expectedCalls()
{
    static const QList<QPair<const char *, TRecordedCall>> calls{
        {"request list", records("DtsPNmTeret", restrictedToCompany(kRequestQuery), {"P_FRM_EMPR int"}, 100)},
        {"applicant", records("DtsPBiEmple", {}, {"P_COD_EMPR short", "P_COD_EMPL double"})},
        {"fund entity", records("DtsPNmEntid", {}, {"P_COD_EMPR short", "P_COD_ENTI short"})},
        {"withdrawal reason", records("DtsPNmMreti", {}, {"P_COD_EMPR short", "P_COD_RETI QString"})},
        {"registry entry",
         records("DtsPTemporal", kRegistryQuery,
                 {"P_COD_EMPR int", "P_COD_EMPL int", "P_RMT_REGI int", "P_COD_PROG QString"})},
        {"workflow task", records("DtsPWfNhtar", {}, {"P_CAS_CONT int"})},
        {"web-service settings", records("DtsPGnWebse", {}, {"P_COD_EMPR short"})},
        {"current user", records("DtsPGnUsuari", {}, {"P_COD_USUA QString"})},
        {"consecutive number", invokes("GenerarRMT", {}, {"1 int", "NM_RETCE QString", "NRO_CONS QString"})},
        {"official", records("DtsPNmPlaca", {}, {"COD_EMPR short"})},
        {"RMT_PROA", records("DtsPNmProar", {}, {"COD_EMPR short", "COD_RESP double"})},
        {"legalisation days",
         records("DtsPTemporal", linesText(kLegalDaysLines), {"pCOD_EMPR int", "pCOD_RETI QString"})},
        {"decision begins", invokes("IniciarTransaccion")},
        {"withdrawal",
         invokes("EjecutarSQL", kWithdrawalInsert,
                 {"P_ACT_USUA QString", "P_CAS_CONT int",     "P_COD_EMPR int",     "P_COD_EMPL double",
                  "P_NRO_CONT QString", "P_NRO_CONS int",     "P_TIP_RETI QString", "P_FEC_LEGA QDateTime",
                  "P_COD_RETI QString", "P_FEC_VENC QDateTime", "P_VAL_MONT double", "P_NOM_BEPA QString",
                  "P_IDE_BEPA QString", "P_DES_CRIP QString", "P_FNA_CESA QString", "P_NUM_CASO QString",
                  "P_NOM_FUNA QString", "P_CAR_FUNA QString", "P_RMT_PROA int",     "P_FEC_ESCR QDateTime",
                  "p_MAT_INMO QString"})},
        {"decided request",
         stores("DtsPNmTeret", "NM_TERET",
                {"ACT_USUA QString", "ACT_HORA QDateTime", "ACT_ESTA QString", "EST_SOLI QString",
                 "FEC_FINA QDateTime"})},
        {"workflow row",
         invokes("EjecutarSQL", kTaskInsert,
                 {"P_ACT_USUA QString", "P_ACT_HORA QDateTime", "P_ACT_ESTA QString", "P_COD_EMPR int",
                  "P_CAS_CONT int", "P_RMT_CONT int", "P_PAD_CONT int", "P_COD_FLUJ int", "P_COD_PROC int",
                  "P_COD_RESP double", "P_COD_EMPL double", "P_NRO_CONT QString", "P_FEC_REGI QDateTime",
                  "P_COD_ESTA int"})},
        {"decision confirmed", invokes("ConfirmarTransaccion")},
        {"notice template",
         records("DtsPGnInfno", {}, {"P_COD_EMPR short", "P_COD_PROG QString", "P_TIP_MAIL QString"})},
        {"sender mailbox", records("DtsPTemporal", kMailboxQuery, {"P_COD_USUA QString"})},
        {"sender name variable", records("DtsPTemporal", kMailNameQuery + QStringLiteral("1"), {})},
        {"recipient address", records("DtsPTemporal", kAddressQuery, {"P_COD_EMPR short", "P_COD_EMPL double"})},
    };
    return calls;
}

} // namespace

class tst_ServerStatements : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void sent_data();
    void sent();
    void nothingElseSent();

private:
    void writeIni();

    DecisionFixture m_fixture;
    QTemporaryDir m_drive;
    QList<TRecordedCall> m_sent;   // distinct, in the order first sent
};

void tst_ServerStatements::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZELVANO_SMTP_PORT_PLAIN").isEmpty(),
             "run through ctest: the smtp fixture sets the server up");
    m_fixture.setUp([](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        return std::make_unique<TRecordingServer>(params);
    });
    if (QTest::currentTestFailed())
        return;
    // The approver's mailbox is the one the test SMTP server accepts; the
    // rejected applicant gets a valid address.
    m_fixture.exec(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = :U, PAS_MBOX = :P WHERE COD_USUA = 'AGOMEZ'"),
                   {qEnvironmentVariable("ZELVANO_SMTP_USER"), qEnvironmentVariable("ZELVANO_SMTP_PASSWORD")});
    m_fixture.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = 'angela.castano@correo.example'"
                                  " WHERE COD_EMPR = 1 AND COD_EMPL = 1020304050"));
    writeIni();

    const QString user = Globals().gStCodiUsua;
    QVERIFY(m_fixture.goTo(1001));
    DtmZelvano->Procesar(QStringLiteral("A"));
    DtmZelvano->ArmarCorreo(QStringLiteral("AP"));
    TDtmCorreo::EnviarCorreo(user, DtmZelvano->gStAsunto, DtmZelvano->gStMensaje, 1,
                             DtmZelvano->QryNmTeretCOD_EMPL->AsFloat());

    // No typed reason: posting one stamps the row's time just before the
    // decision, whose update then leaves the time out within the same
    // millisecond.
    QVERIFY(m_fixture.goTo(1002));
    DtmZelvano->Procesar(QStringLiteral("R"));
    DtmZelvano->ArmarCorreo(QStringLiteral("RZ"));
    TDtmCorreo::EnviarCorreoConCopia(user, DtmZelvano->gStAsunto, DtmZelvano->gStMensaje, 1,
                                     DtmZelvano->QryNmTeretCOD_EMPL->AsFloat(),
                                     DtmZelvano->QryWfNhtarCOD_RESP->AsFloat());

    auto &server = dynamic_cast<TRecordingServer &>(m_fixture.formServer());
    for (const TRecordedCall &call : server.calls())
        if (!m_sent.contains(call))
            m_sent.append(call);
}

void tst_ServerStatements::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_ServerStatements::writeIni()
{
    QVERIFY(m_drive.isValid());
    SetDriveRoot(u'C', m_drive.path());
    const QString folder = m_drive.filePath(QStringLiteral("VELBOR/Version"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Textos.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[CORREO]\r\nSERVIDOR=%1\r\nPORT=%2\r\nUSEASSL=N\r\nUSEAEXCHANGE=N\r\n")
                   .arg(qEnvironmentVariable("ZELVANO_SMTP_HOST"), qEnvironmentVariable("ZELVANO_SMTP_PORT_PLAIN"))
                   .toUtf8());
}

void tst_ServerStatements::sent_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < expectedCalls().size(); ++i)
        QTest::newRow(expectedCalls().at(i).first) << i;
}

// The call was made exactly so: same provider or method, text, parameter
// names and types, packet size.
void tst_ServerStatements::sent()
{
    QFETCH(int, index);
    const TRecordedCall &expected = expectedCalls().at(index).second;
    if (m_sent.contains(expected))
        return;
    QStringList near;
    for (const TRecordedCall &call : std::as_const(m_sent))
        if (call.operation == expected.operation && call.name == expected.name)
            near << call.describe();
    QFAIL(qPrintable(QStringLiteral("not sent: %1\nsent instead:\n%2")
                         .arg(expected.describe(), near.join(QLatin1Char('\n')))));
}

void tst_ServerStatements::nothingElseSent()
{
    QStringList unexpected;
    for (const TRecordedCall &call : std::as_const(m_sent)) {
        const auto listed = std::any_of(expectedCalls().cbegin(), expectedCalls().cend(),
                                        [&call](const auto &row) { return row.second == call; });
        if (!listed)
            unexpected << call.describe();
    }
    for (const QString &call : std::as_const(unexpected))
        qWarning("not listed: %s", qPrintable(call));
    QVERIFY(unexpected.isEmpty());
}

QTEST_MAIN(tst_ServerStatements)
#include "tst_ServerStatements.moc"
