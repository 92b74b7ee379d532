// What the data module and the mail service send to the application server,
// recorded at the server while the module lists the requests, approves one,
// rejects another and mails both notices, with the request's history open
// beside the form, then keeps two notices as failed ones and sends them
// again: every provider call, statement and method call, checked against
// one table of the texts as the module writes them, with their parameters'
// names and types and the packet sizes. Nothing outside the table is sent.
// Twice: on the server that lists the requests with their lookups' values
// (no lookup of a calculated field is sent), and on one without that list
// (each request's lookups are). Against the real application server
// (SQLite, and the same cases on PostgreSQL) and the run's SMTP server.

#include "DecisionFixture.h"
#include "TOlderServer.h"
#include "TRecordingServer.h"

#include "DCorreos.h"
#include "DZelvano.h"
#include "TNoticeOutbox.h"
#include "TNoticeStore.h"
#include "UZelvano.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TField.h"
#include "WinPath.h"

#include <QAction>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The texts, exactly as the module writes them.
const QString kRequestQuery = QStringLiteral(
    " SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,         A.CAS_CONT, A.COD_EMPR, B.COD_RESP,         A.RMT_TIPO, A.EST_SOLI, A.COD_EMPL,         A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,         A.COD_RETI, A.FEC_DOCU, A.FEC_LEGA,         A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,         A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,         A.DIR_INMU, A.DES_CRIP, A.MOT_RECH,         A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,         BI_EMPLE.NOM_EMPL, BI_EMPLE.APE_EMPL,         A.FEC_ESCR                             FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE A.COD_EMPR = B.COD_EMPR    AND A.CAS_CONT = B.CAS_CONT    AND BI_EMPLE.COD_EMPR = B.COD_EMPR    AND BI_EMPLE.COD_EMPL = B.COD_RESP    AND B.RMT_CONT = 1 ");
// All four filters are bound, so neither the company nor the case appears in the text. The table
// expects the first three as int and P_COD_PROG as QString; a parameter set through another type
// no longer matches its row.
const QString kRegistryQuery = QStringLiteral(
    " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL = :P_COD_EMPL  AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG ");
// Kept as separate lines because the expected text depends on how they are joined: linesText ends
// each one with CR LF, the last included.
const QStringList kLegalDaysLines{QStringLiteral("SELECT * FROM NM_MRETI"), QStringLiteral(" WHERE COD_EMPR = :pCOD_EMPR"), QStringLiteral("   AND COD_RETI = :pCOD_RETI")};
// The runs of spaces belong to the compared text, so tidying them here breaks the match. Of the 24
// columns, ACT_HORA, ACT_ESTA and FEC_DOCU get SYSDATE, 'A' and TRUNC(SYSDATE) inside the
// statement, which leaves the 21 parameters of the "withdrawal" row. The last one, p_MAT_INMO, has
// a lower-case prefix here and in the table.
const QString kWithdrawalInsert = QStringLiteral(
    "INSERT INTO NM_RETCE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT,  COD_EMPR, COD_EMPL, NRO_CONT, NRO_CONS,  TIP_RETI, FEC_DOCU, FEC_LEGA, COD_RETI,  FEC_VENC, VAL_MONT, NOM_BEPA, IDE_BEPA,                       DES_CRIP, FNA_CESA,  NUM_CASO, NOM_FUNA, CAR_FUNA, RMT_PROA,   FEC_ESCR, MAT_INMO) VALUES (:P_ACT_USUA, SYSDATE, 'A', :P_CAS_CONT,         :P_COD_EMPR, :P_COD_EMPL, :P_NRO_CONT, :P_NRO_CONS,         :P_TIP_RETI, TRUNC(SYSDATE), :P_FEC_LEGA, :P_COD_RETI,         :P_FEC_VENC, :P_VAL_MONT, :P_NOM_BEPA, :P_IDE_BEPA,                                   :P_DES_CRIP, :P_FNA_CESA,         :P_NUM_CASO, :P_NOM_FUNA, :P_CAR_FUNA, :P_RMT_PROA,          :P_FEC_ESCR, :p_MAT_INMO)");
// Unlike the withdrawal's insert, this one binds its time and state as well: 14 columns, 14
// parameters. The space after the closing parenthesis is part of the text.
const QString kTaskInsert = QStringLiteral(
    "INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR,                       CAS_CONT, RMT_CONT, PAD_CONT, COD_FLUJ,                       COD_PROC, COD_RESP, COD_EMPL, NRO_CONT,                       FEC_REGI, COD_ESTA) VALUES (:P_ACT_USUA, :P_ACT_HORA, :P_ACT_ESTA, :P_COD_EMPR,         :P_CAS_CONT, :P_RMT_CONT, :P_PAD_CONT, :P_COD_FLUJ,         :P_COD_PROC, :P_COD_RESP, :P_COD_EMPL, :P_NRO_CONT,         :P_FEC_REGI, :P_COD_ESTA) ");
// Both sides go through UPPER, so the user code finds its row whatever its case.
const QString kMailboxQuery = QStringLiteral(
    " SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) ");
// Ends right after the equals sign because the company number is joined to the text instead of
// being bound. The table therefore appends "1" for company 1 and expects an empty parameter list.
const QString kMailNameQuery = QStringLiteral(
    " SELECT NOM_VARI FROM NM_VARIG  WHERE COD_VARI = 'NOM_MAIL'    AND COD_EMPR = ");
// The same text serves any employee. The table holds parameter names and types but no values, so
// one row covers the lookups for different recipients.
const QString kAddressQuery = QStringLiteral(
    " SELECT BOX_MAIL  FROM BI_EMPLE  WHERE (COD_EMPR = :P_COD_EMPR) AND        (COD_EMPL = :P_COD_EMPL) ");

// The outbox's statements: a notice kept, the pending ones taken by a
// resend, and each marked sent or pending again.
const QString kNoticeInsert = QStringLiteral(
    "INSERT INTO NM_AVPEN (COD_EMPR, NUM_AVIS, CAS_CONT, TIP_MAIL, COD_EMPL, COD_RESP, DIR_PARA, DIR_COPI, ASU_NTOM,"
    " CUE_RPOM, USU_DECI, FEC_AVIS, ERR_ENVI, FEC_ERRO, EST_AVIS) VALUES (:P_COD_EMPR, :P_NUM_AVIS, :P_CAS_CONT,"
    " :P_TIP_MAIL, :P_COD_EMPL, :P_COD_RESP, :P_DIR_PARA, :P_DIR_COPI, :P_ASU_NTOM, :P_CUE_RPOM, :P_USU_DECI,"
    " :P_FEC_AVIS, :P_ERR_ENVI, :P_FEC_AVIS, 'P')");
// A resend claims notices by writing its token on them, and the "taken notices" query then reads
// back by that token alone. Besides the pending ones ('P'), it takes those already claimed ('R')
// whose claim is older than P_FEC_VENC, so a resend that stopped halfway does not hold its notices
// for good.
const QString kNoticeTake = QStringLiteral(
    "UPDATE NM_AVPEN SET EST_AVIS = 'R', TOK_RECL = :P_TOK_RECL, USU_RECL = :P_USU_RECL, FEC_RECL = :P_FEC_RECL"
    " WHERE COD_EMPR = :P_COD_EMPR AND (EST_AVIS = 'P' OR (EST_AVIS = 'R' AND FEC_RECL < :P_FEC_VENC))");
// Stores the addresses along with the sending user and time, and clears the token, so the notice
// no longer belongs to any claim.
const QString kNoticeSent = QStringLiteral(
    "UPDATE NM_AVPEN SET EST_AVIS = 'E', DIR_PARA = :P_DIR_PARA, DIR_COPI = :P_DIR_COPI, USU_ENVI = :P_USU_ENVI,"
    " FEC_ENVI = :P_FEC_ENVI, TOK_RECL = NULL WHERE COD_EMPR = :P_COD_EMPR AND NUM_AVIS = :P_NUM_AVIS");
// Puts a notice back to 'P' only while it is still claimed under this resend's token. One that has
// since been marked sent, or claimed again under another token, is left as it is.
const QString kNoticeFailed = QStringLiteral(
    "UPDATE NM_AVPEN SET EST_AVIS = 'P', ERR_ENVI = :P_ERR_ENVI, FEC_ERRO = :P_FEC_ERRO, TOK_RECL = NULL"
    " WHERE COD_EMPR = :P_COD_EMPR AND NUM_AVIS = :P_NUM_AVIS AND EST_AVIS = 'R' AND TOK_RECL = :P_TOK_RECL");

// The request query as the master form sends it: restricted to the current
// company, the module's own condition kept in parentheses.
QString restrictedToCompany(const QString &query)
{
    // The sought text has seven characters and 6 is added, so the cut falls after "WHERE" and
    // before the space that follows it. For "X WHERE a = 1 " the result is "X WHERE ( a = 1 ) AND
    // A.COD_EMPR = :P_FRM_EMPR". The first " WHERE " is the one used, and the query must contain
    // one.
    const qsizetype where = query.indexOf(QLatin1String(" WHERE ")) + 6;
    // Without the parentheses, an OR in the module's condition would escape the company
    // restriction, since AND binds tighter.
    return query.left(where) + QStringLiteral(" (") + query.mid(where)
           + QStringLiteral(") AND A.COD_EMPR = :P_FRM_EMPR");
}

// Lines added to a query one by one, as its text then reads.
QString linesText(const QStringList &lines)
{
    // Two lines "a" and "b" give "a", CR LF, "b", CR LF. A plain join would lose the final line
    // break and the text would no longer match.
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Builds an expected query. The packet size is compared too: the request list asks for 100
// records, and the other queries in the table keep the default of -1. An empty text stands for a
// provider called without a statement of its own.
TRecordedCall records(const char *provider, const QString &text, const QStringList &params, int packet = -1)
{
    return {QStringLiteral("GetRecords"), QString::fromLatin1(provider), text, params, packet};
}

// Builds an expected method call, with packet size 0. For EjecutarSQL the text is the statement
// and the list names its parameters; for GenerarRMT the text is empty and the list gives the
// arguments' own values, as in "1 int".
TRecordedCall invokes(const char *method, const QString &text = {}, const QStringList &params = {})
{
    return {QStringLiteral("Invoke"), QString::fromLatin1(method), text, params, 0};
}

// Builds an expected row update. The table's name goes in the text's place and the list holds the
// columns the update carries, so a column more or less makes it a different call.
TRecordedCall stores(const char *provider, const char *table, const QStringList &columns)
{
    return {QStringLiteral("ApplyUpdate"), QString::fromLatin1(provider), QString::fromLatin1(table), columns, 0};
}

using TExpectedCalls = QList<QPair<const char *, TRecordedCall>>;

// Everything the module sends in the scenario below, for company 1: on a
// server without the list of the requests with their lookups (older), or
// on one with it.
TExpectedCalls expectedCalls(bool older)
{
    const char *list = older ? "DtsPNmTeret" : "DtsPNmTeretCalc";
    TExpectedCalls calls{
        {"offered providers", {QStringLiteral("GetProviderNames"), {}, {}, {}, 0}},
        {"request list", records(list, restrictedToCompany(kRequestQuery), {"P_FRM_EMPR int"}, 100)},
    };
    if (older) {
        calls += TExpectedCalls{
            {"applicant", records("DtsPBiEmple", {}, {"P_COD_EMPR short", "P_COD_EMPL double"})},
            {"fund entity", records("DtsPNmEntid", {}, {"P_COD_EMPR short", "P_COD_ENTI short"})},
            {"withdrawal reason", records("DtsPNmMreti", {}, {"P_COD_EMPR short", "P_COD_RETI QString"})},
            {"registry entry",
             records("DtsPTemporal", kRegistryQuery,
                     {"P_COD_EMPR int", "P_COD_EMPL int", "P_RMT_REGI int", "P_COD_PROG QString"})},
        };
    }
    calls += TExpectedCalls{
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
         stores(list, "NM_TERET",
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
        // Only when a notice fails, and when the pending ones are sent again.
        {"outbox number", invokes("GenerarRMT", {}, {"1 int", "NM_AVPEN QString", "NUM_AVIS QString"})},
        {"notice kept",
         invokes("EjecutarSQL", kNoticeInsert,
                 {"P_COD_EMPR int", "P_NUM_AVIS int", "P_CAS_CONT int", "P_TIP_MAIL QString", "P_COD_EMPL double",
                  "P_COD_RESP double", "P_DIR_PARA QString", "P_DIR_COPI QString", "P_ASU_NTOM QString",
                  "P_CUE_RPOM QString", "P_USU_DECI QString", "P_FEC_AVIS QDateTime", "P_ERR_ENVI QString",
                  "P_FEC_AVIS QDateTime"})},
        {"pending notices", records("DtsPNmAvpenPend", {}, {})},
        {"notices taken",
         invokes("EjecutarSQL", kNoticeTake,
                 {"P_TOK_RECL QString", "P_USU_RECL QString", "P_FEC_RECL QDateTime", "P_COD_EMPR int",
                  "P_FEC_VENC QDateTime"})},
        {"taken notices", records("DtsPNmAvpen", {}, {"P_TOK_RECL QString"})},
        {"notice sent",
         invokes("EjecutarSQL", kNoticeSent,
                 {"P_DIR_PARA QString", "P_DIR_COPI QString", "P_USU_ENVI QString", "P_FEC_ENVI QDateTime",
                  "P_COD_EMPR int", "P_NUM_AVIS int"})},
        {"notice pending again",
         invokes("EjecutarSQL", kNoticeFailed,
                 {"P_ERR_ENVI QString", "P_FEC_ERRO QDateTime", "P_COD_EMPR int", "P_NUM_AVIS int",
                  "P_TOK_RECL QString"})},
        {"request history", records("DtsPWfHistorial", {}, {"P_CAS_CONT int"})},
    };
    return calls;
}

const char *serverName(bool older)
{
    return older ? "older server" : "lookups sent with the list";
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
    void nothingElseSent_data();
    void nothingElseSent();

private:
    void writeIni();
    // The scenario on one kind of server, its calls kept in m_sent.
    void record(bool older);

    DecisionFixture m_fixture;
    QTemporaryDir m_drive;
    QList<TRecordedCall> m_sent[2];   // per kind of server (older: 1): distinct, in the order first sent
};

void tst_ServerStatements::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZELVANO_SMTP_PORT_PLAIN").isEmpty(),
             "run through ctest: the smtp fixture sets the server up");
    writeIni();
    for (const bool older : {false, true}) {
        record(older);
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_ServerStatements::record(bool older)
{
    m_fixture.setUp([older](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        if (older)
            return std::make_unique<TOlderServer>(params);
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

    const QString user = Globals().gStCodiUsua;
    QVERIFY(m_fixture.goTo(1001));
    // The history, opened beside the form, follows the requests below.
    FrmZelvano->MniHistorial->trigger();
    DtmZelvano->Procesar(QStringLiteral("A"));
    DtmZelvano->ArmarCorreo(QStringLiteral("AP"));
    TDtmCorreo mail(*DtmZelvano);
    mail.EnviarCorreo(user, DtmZelvano->gStAsunto, DtmZelvano->gStMensaje, 1,
                      DtmZelvano->QryNmTeretCOD_EMPL->AsFloat());

    // No typed reason: posting one stamps the row's time just before the
    // decision, whose update then leaves the time out within the same
    // millisecond.
    QVERIFY(m_fixture.goTo(1002));
    DtmZelvano->Procesar(QStringLiteral("R"));
    DtmZelvano->ArmarCorreo(QStringLiteral("RZ"));
    mail.EnviarCorreoConCopia(user, DtmZelvano->gStAsunto, DtmZelvano->gStMensaje, 1,
                              DtmZelvano->QryNmTeretCOD_EMPL->AsFloat(), DtmZelvano->QryWfNhtarCOD_RESP->AsFloat());

    // Two notices kept as a failed sending keeps them, the second for an
    // applicant without an address; sent again, the first goes out and the
    // second stays pending.
    TNoticeRecord notice;
    notice.caseNumber = 1001;
    notice.kind = QStringLiteral("AP");
    notice.employee = 1032456789;
    notice.responsible = 79845123;
    notice.subject = DtmZelvano->gStAsunto;
    notice.message = DtmZelvano->gStMensaje;
    TNoticeOutbox outbox(*DtmZelvano);
    outbox.Save(notice, user, QStringLiteral("El servidor SMTP cerró la conexión."));
    notice.caseNumber = 1008;
    notice.employee = 80123456;
    outbox.Save(notice, user, QStringLiteral("El servidor SMTP cerró la conexión."));
    QCOMPARE(outbox.Pending().size(), 2);
    const QList<TResendOutcome> outcomes = outbox.Resend(user);
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(outcomes[0].sent && !outcomes[1].sent);

    auto &server = dynamic_cast<TRecordingServer &>(m_fixture.formServer());
    QList<TRecordedCall> &sent = m_sent[older];
    for (const TRecordedCall &call : server.calls())
        if (!sent.contains(call))
            sent.append(call);
    m_fixture.tearDown();
}

void tst_ServerStatements::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_ServerStatements::writeIni()
{
    QVERIFY(m_drive.isValid());
    // Has to be set before anything opens a path on C:, which from here on leads to the temporary
    // folder.
    SetDriveRoot(u'C', m_drive.path());
    const QString folder = m_drive.filePath(QStringLiteral("VELBOR/Version"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Textos.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // USEASSL=N goes with the plain port taken from the environment. Both values are filled in by
    // a single arg call, so a percent sign in the first is not taken for a placeholder. The file
    // is closed when the function returns, before the scenario goes on.
    file.write(QStringLiteral("[CORREO]\r\nSERVIDOR=%1\r\nPORT=%2\r\nUSEASSL=N\r\nUSEAEXCHANGE=N\r\n")
                   .arg(qEnvironmentVariable("ZELVANO_SMTP_HOST"), qEnvironmentVariable("ZELVANO_SMTP_PORT_PLAIN"))
                   .toUtf8());
}

void tst_ServerStatements::sent_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<int>("index");
    for (const bool older : {false, true}) {
        const TExpectedCalls calls = expectedCalls(older);
        for (int i = 0; i < calls.size(); ++i)
            QTest::addRow("%s: %s", serverName(older), calls.at(i).first) << older << i;
    }
}

// The call was made exactly so: same provider or method, text, parameter
// names and types, packet size.
void tst_ServerStatements::sent()
{
    QFETCH(bool, older);
    QFETCH(int, index);
    const TRecordedCall expected = expectedCalls(older).at(index).second;
    const QList<TRecordedCall> &sent = m_sent[older];
    if (sent.contains(expected))
        return;
    QStringList near;
    for (const TRecordedCall &call : sent)
        if (call.operation == expected.operation && call.name == expected.name)
            near << call.describe();
    QFAIL(qPrintable(QStringLiteral("not sent: %1\nsent instead:\n%2")
                         .arg(expected.describe(), near.join(QLatin1Char('\n')))));
}

void tst_ServerStatements::nothingElseSent_data()
{
    QTest::addColumn<bool>("older");
    for (const bool older : {false, true})
        QTest::newRow(serverName(older)) << older;
}

void tst_ServerStatements::nothingElseSent()
{
    QFETCH(bool, older);
    const TExpectedCalls expected = expectedCalls(older);
    QStringList unexpected;
    for (const TRecordedCall &call : std::as_const(m_sent[older])) {
        const auto listed = std::any_of(expected.cbegin(), expected.cend(),
                                        [&call](const auto &row) { return row.second == call; });
        if (!listed)
            unexpected << call.describe();
    }
    for (const QString &call : std::as_const(unexpected))
        qWarning("not listed: %s", qPrintable(call));
    QVERIFY(unexpected.isEmpty());
}

// The scenario triggers a menu action of the form, so it needs the application object that this
// macro's main creates. The .moc include after it is required because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(tst_ServerStatements)
#include "tst_ServerStatements.moc"
