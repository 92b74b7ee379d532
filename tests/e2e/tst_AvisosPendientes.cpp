// The notices that could not be sent, end to end: decisions taken while the
// run's SMTP server is stopped keep their notices in the outbox, and the
// approval form's "Reenviar avisos pendientes" sends them once the server is
// started again, each exactly once: when the resend itself loses the server
// half-way, and when another approver resends at the same time. Through the
// form's widgets on the offscreen display, with the real application server
// and database, the document service and PAM.

#include "E2EFixture.h"
#include "SmtpServerControl.h"

#include "DZelvano.h"
#include "NaiveDateTime.h"
#include "SDCOMConnection.h"
#include "TNoticeOutbox.h"
#include "TDBCheckBox.h"
#include "TZelvanoServer.h"
#include "UZelvano.h"

#include <QAction>
#include <QJsonArray>
#include <QMenuBar>
#include <QTest>

namespace {

const QString kJose = QStringLiteral("jose.munoz@correo.example");
const QString kAngela = QStringLiteral("angela.castano@correo.example");
const QString kCamilo = QStringLiteral("camilo.ordonez@correo.example");
const QString kAndres = QStringLiteral("andres.gomez@velbor.example");
const QString kFailure = QStringLiteral("El servidor de aplicaciones no responde.");
const QString kSending = QStringLiteral("Error Procesando (R)\r\nArmando Correo (R)\r\nEnviando Correo (R): ");

// The decisions whose notices the tests keep: an approval and two rejections.
struct TDecisionCase
{
    int caseNumber;
    bool approve;
    QStringList recipients;      // the envelope's, the blind copy last
};
const QList<TDecisionCase> kDecisions{
    {1001, true, {kJose}},
    {1002, false, {kAngela, kAndres}},
    {1008, false, {kCamilo, kAndres}},
};

QString connectionRefused()
{
    return QStringLiteral("Error Conectando al SMTP :\rNo se pudo conectar a %1:%2: ")
        .arg(qEnvironmentVariable("ZELVANO_SMTP_HOST"), qEnvironmentVariable("ZELVANO_SMTP_PORT_PLAIN"));
}

QString text(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// The case number a notice tells about, from its body.
int caseOf(const QJsonObject &mail)
{
    const QString body = mail.value(u"decoded").toObject().value(u"body").toString();
    for (const TDecisionCase &decision : kDecisions)
        if (body.contains(QString::number(decision.caseNumber)))
            return decision.caseNumber;
    return 0;
}

QStringList envelopeOf(const QJsonObject &mail)
{
    QStringList to;
    for (const QJsonValue &value : mail.value(u"rcpt_tos").toArray())
        to << value.toString();
    return to;
}

} // namespace

class tst_AvisosPendientes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void failedNoticeIsKeptAndResentOnce();
    void resendFailingHalfWayLosesNothing();
    void concurrentResendsSendEachOnce();
    void noticeWithoutAddressGoesOutOnceItHasOne();
    void noticeThatCannotBeKeptIsTold();

private:
    void stopSmtp();
    void startSmtp();
    // The three decisions, with the SMTP server stopped; each notice kept.
    void decideWhileMailIsDown();
    // The form's menu item, as the approver picks it; the box it showed.
    QString pick(QAction *item);
    QString resendByShortcut();
    // Every notice received since the test began went out once, to its recipients.
    void verifyEachSentOnce(const QList<int> &cases);
    QString stateOf(int caseNumber, const char *column = "EST_AVIS");

    E2EFixture m_env;
    bool m_smtpStopped = false;
};

void tst_AvisosPendientes::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZELVANO_SMTP_SCRIPT").isEmpty(), "run through ctest: the smtp fixture sets the server up");
    m_env.start();
}

void tst_AvisosPendientes::cleanupTestCase()
{
    m_env.finish();
}

void tst_AvisosPendientes::init()
{
    m_env.setUp();
    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = :A WHERE COD_EMPR = 1 AND COD_EMPL = 1020304050"), {kAngela});
    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = :A WHERE COD_EMPR = 1 AND COD_EMPL = 80123456"), {kCamilo});
}

void tst_AvisosPendientes::cleanup()
{
    if (m_smtpStopped)
        startSmtp();
    m_env.tearDown();
}

void tst_AvisosPendientes::stopSmtp()
{
    QVERIFY(SmtpServerControl::stop());
    m_smtpStopped = true;
}

void tst_AvisosPendientes::startSmtp()
{
    QVERIFY(SmtpServerControl::start());
    m_smtpStopped = false;
}

void tst_AvisosPendientes::decideWhileMailIsDown()
{
    stopSmtp();
    for (const TDecisionCase &decision : kDecisions) {
        m_env.view(decision.caseNumber);
        m_env.decide(decision.approve, QStringLiteral("Documento ilegible."));
        QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
        QVERIFY2(text(m_env.mailLog()).contains(connectionRefused()), qPrintable(text(m_env.mailLog())));
        QCOMPARE(m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1")
                               .arg(decision.caseNumber))
                     .value(QStringLiteral("EST_SOLI"))
                     .toString(),
                 decision.approve ? QStringLiteral("A") : QStringLiteral("R"));
    }
    QVERIFY2(m_env.messages.isEmpty(), qPrintable(m_env.messages.join(u'\n')));
    QCOMPARE(m_env.rows(QStringLiteral("SELECT NUM_AVIS FROM NM_AVPEN WHERE EST_AVIS = 'P'")).size(), kDecisions.size());
}

QString tst_AvisosPendientes::pick(QAction *item)
{
    const qsizetype before = m_env.messages.size();
    item->trigger();
    return m_env.messages.size() == before + 1 ? m_env.messages.last() : QStringLiteral("(no box shown)");
}

QString tst_AvisosPendientes::resendByShortcut()
{
    const qsizetype before = m_env.messages.size();
    FrmZelvano->activateWindow();
    if (!QTest::qWaitForWindowActive(FrmZelvano))
        return QStringLiteral("(the form is not active)");
    QWidget *focus = FrmZelvano->DBCheckBox1;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    return m_env.messages.size() == before + 1 ? m_env.messages.last() : QStringLiteral("(no box shown)");
}

QString tst_AvisosPendientes::stateOf(int caseNumber, const char *column)
{
    return m_env.row(QStringLiteral("SELECT %1 FROM NM_AVPEN WHERE COD_EMPR = 1 AND CAS_CONT = %2")
                         .arg(QLatin1String(column))
                         .arg(caseNumber))
        .value(QString::fromLatin1(column))
        .toString();
}

void tst_AvisosPendientes::verifyEachSentOnce(const QList<int> &cases)
{
    const QList<QJsonObject> mails = m_env.mails();
    QList<int> received;
    for (const QJsonObject &mail : mails) {
        const int caseNumber = caseOf(mail);
        received << caseNumber;
        const auto decision = std::find_if(kDecisions.cbegin(), kDecisions.cend(),
                                           [caseNumber](const TDecisionCase &d) { return d.caseNumber == caseNumber; });
        QVERIFY2(decision != kDecisions.cend(), "a notice of no decision");
        QCOMPARE(envelopeOf(mail), decision->recipients);
        // The blind copy only in the envelope.
        QCOMPARE(mail.value(u"decoded").toObject().value(u"to").toString(), decision->recipients.first());
    }
    std::sort(received.begin(), received.end());
    QCOMPARE(received, cases);
}

// Kept with all it needs; still pending while the server is down; once it is
// back the shortcut sends each once, and a further resend finds none.
void tst_AvisosPendientes::failedNoticeIsKeptAndResentOnce()
{
    decideWhileMailIsDown();
    const QVariantMap kept = m_env.row(QStringLiteral(
        "SELECT CAS_CONT, TIP_MAIL, COD_EMPL, COD_RESP, DIR_PARA, DIR_COPI, ASU_NTOM, CUE_RPOM, USU_DECI, ERR_ENVI,"
        " FEC_AVIS FROM NM_AVPEN WHERE COD_EMPR = 1 AND CAS_CONT = 1002"));
    QCOMPARE(kept.value(QStringLiteral("TIP_MAIL")).toString(), QStringLiteral("RZ"));
    QCOMPARE(kept.value(QStringLiteral("COD_EMPL")).toDouble(), 1020304050.0);
    QCOMPARE(kept.value(QStringLiteral("COD_RESP")).toDouble(), 79845123.0);
    QCOMPARE(kept.value(QStringLiteral("DIR_PARA")).toString(), kAngela);
    QCOMPARE(kept.value(QStringLiteral("DIR_COPI")).toString(), kAndres);
    QCOMPARE(kept.value(QStringLiteral("ASU_NTOM")).toString(), QStringLiteral("Rechazo de su solicitud de retiro de cesantías"));
    QVERIFY(kept.value(QStringLiteral("CUE_RPOM")).toString().contains(QLatin1String("Documento ilegible.")));
    QCOMPARE(kept.value(QStringLiteral("USU_DECI")).toString(), QStringLiteral("AGOMEZ"));
    QVERIFY(kept.value(QStringLiteral("ERR_ENVI")).toString().startsWith(connectionRefused()));
    QVERIFY(qAbs(kept.value(QStringLiteral("FEC_AVIS")).toDateTime().secsTo(NaiveNow())) < 600);
    QCOMPARE(stateOf(1001, "DIR_COPI"), QString());
    // The mail log still says why, and only that.
    QVERIFY(text(m_env.mailLog()).startsWith(kSending + connectionRefused()));
    QVERIFY(!text(m_env.mailLog()).contains(QLatin1String("guardado")));

    const QString listed = pick(FrmZelvano->MniAvisosPendientes);
    QVERIFY2(listed.startsWith(QStringLiteral("Avisos pendientes de envío:\nCaso 1001: aviso de aprobación sin enviar desde el ")),
             qPrintable(listed));
    QVERIFY2(listed.contains(QStringLiteral("\nCaso 1002: aviso de rechazo sin enviar desde el ")), qPrintable(listed));
    QCOMPARE(listed.count(u'\n'), 3);

    // Still down: each stays pending and the approver is told why.
    const QString refused = pick(FrmZelvano->MniReenviarAvisos);
    QVERIFY2(refused.startsWith(QStringLiteral("Reenvío de avisos pendientes:\nCaso 1001: sigue pendiente. "
                                               "Error Conectando al SMTP : No se pudo conectar a ")),
             qPrintable(refused));
    QCOMPARE(refused.count(QStringLiteral("sigue pendiente.")), 3);
    QCOMPARE(stateOf(1002), QStringLiteral("P"));
    QVERIFY(m_env.mails().isEmpty());

    startSmtp();
    QCOMPARE(resendByShortcut(), QStringLiteral("Reenvío de avisos pendientes:\nCaso 1001: enviado.\n"
                                                "Caso 1002: enviado.\nCaso 1008: enviado."));
    verifyEachSentOnce({1001, 1002, 1008});
    for (const TDecisionCase &decision : kDecisions) {
        QCOMPARE(stateOf(decision.caseNumber), QStringLiteral("E"));
        QCOMPARE(stateOf(decision.caseNumber, "USU_ENVI"), QStringLiteral("AGOMEZ"));
    }
    QCOMPARE(pick(FrmZelvano->MniReenviarAvisos), QStringLiteral("No hay avisos pendientes de envío."));
    QCOMPARE(pick(FrmZelvano->MniAvisosPendientes), QStringLiteral("No hay avisos pendientes de envío."));
    verifyEachSentOnce({1001, 1002, 1008});
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
}

// The server goes away once the first notice of the resend was accepted: that
// one is marked sent, the others stay pending with the new failure, and the
// next resend sends just those.
void tst_AvisosPendientes::resendFailingHalfWayLosesNothing()
{
    decideWhileMailIsDown();
    startSmtp();
    bool armed = false;
    bool stopped = false;
    m_env.formServer().setFailureInjector([&](const QString &operation, const QString &detail) {
        if (operation == u"GetRecords" && detail == u"DtsPNmAvpen")
            armed = true;
        else if (armed && !stopped && operation == u"Invoke" && detail.startsWith(u"EjecutarSQL UPDATE NM_AVPEN")) {
            stopped = true;
            stopSmtp();
        }
    });
    const QString halfWay = pick(FrmZelvano->MniReenviarAvisos);
    m_env.formServer().setFailureInjector({});
    QVERIFY(stopped);
    const QStringList lines = halfWay.split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QStringLiteral("Caso 1001: enviado."));
    QVERIFY2(lines[2].startsWith(QStringLiteral("Caso 1002: sigue pendiente. ")) && lines[2].contains(QLatin1String("SMTP")),
             qPrintable(halfWay));
    QCOMPARE(lines[3].section(u':', 1), lines[2].section(u':', 1));
    QCOMPARE(stateOf(1001), QStringLiteral("E"));
    for (int caseNumber : {1002, 1008}) {
        QCOMPARE(stateOf(caseNumber), QStringLiteral("P"));
        QVERIFY2(stateOf(caseNumber, "ERR_ENVI").contains(QLatin1String("SMTP")), qPrintable(stateOf(caseNumber, "ERR_ENVI")));
    }
    verifyEachSentOnce({1001});

    startSmtp();
    QCOMPARE(pick(FrmZelvano->MniReenviarAvisos),
             QStringLiteral("Reenvío de avisos pendientes:\nCaso 1002: enviado.\nCaso 1008: enviado."));
    verifyEachSentOnce({1001, 1002, 1008});
}

// Another approver's resend, on a connection of its own, runs while this one
// has taken the notices and not yet sent any: it finds nothing to send, and
// every notice goes out once.
void tst_AvisosPendientes::concurrentResendsSendEachOnce()
{
    decideWhileMailIsDown();
    startSmtp();
    const std::unique_ptr<SDCOMConnection> otherConnection = m_env.connect();
    TDtmZelvano other;
    other.setRemoteServer(otherConnection.get());
    other.setUserCode(QStringLiteral("LMARTINE"));
    std::optional<QList<TResendOutcome>> otherOutcome;
    m_env.formServer().setFailureInjector([&](const QString &operation, const QString &detail) {
        if (otherOutcome || operation != u"GetRecords" || detail != u"DtsPNmAvpen")
            return;
        otherOutcome = TNoticeOutbox(other).Resend(QStringLiteral("LMARTINE"));
    });
    const QString mine = pick(FrmZelvano->MniReenviarAvisos);
    m_env.formServer().setFailureInjector({});
    QVERIFY(otherOutcome);
    QCOMPARE(otherOutcome->size(), 0);
    QCOMPARE(mine, QStringLiteral("Reenvío de avisos pendientes:\nCaso 1001: enviado.\nCaso 1002: enviado.\nCaso 1008: enviado."));
    verifyEachSentOnce({1001, 1002, 1008});

    // Both again, one after the other: nothing is left to send.
    const qsizetype again = TNoticeOutbox(other).Resend(QStringLiteral("LMARTINE")).size();
    QCOMPARE(again, 0);
    QCOMPARE(pick(FrmZelvano->MniReenviarAvisos), QStringLiteral("No hay avisos pendientes de envío."));
    verifyEachSentOnce({1001, 1002, 1008});
}

// The applicant's address is no address: the notice is kept without
// recipients, still fails on a resend with the same reason, and goes out
// once the employee master holds a valid one.
void tst_AvisosPendientes::noticeWithoutAddressGoesOutOnceItHasOne()
{
    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = 'angela.castano(en)correo' WHERE COD_EMPR = 1"
                              " AND COD_EMPL = 1020304050"));
    m_env.view(1002);
    m_env.decide(false, QStringLiteral("Documento ilegible."));
    const QString invalid = QStringLiteral("La cédula: 1020304050 no tiene parametrizada una dirección de correo válida "
                                           "en el campo Mail Box en el Maestro de Empleado.");
    QVERIFY2(text(m_env.mailLog()).startsWith(kSending + invalid + QStringLiteral("\rRevise por favor.")),
             qPrintable(text(m_env.mailLog())));
    QCOMPARE(stateOf(1002, "DIR_PARA"), QString());
    QCOMPARE(stateOf(1002, "DIR_COPI"), QString());

    QCOMPARE(pick(FrmZelvano->MniReenviarAvisos),
             QStringLiteral("Reenvío de avisos pendientes:\nCaso 1002: sigue pendiente. ") + invalid
                 + QStringLiteral(" Revise por favor."));
    QVERIFY(m_env.mails().isEmpty());

    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = :A WHERE COD_EMPR = 1 AND COD_EMPL = 1020304050"), {kAngela});
    QCOMPARE(pick(FrmZelvano->MniReenviarAvisos), QStringLiteral("Reenvío de avisos pendientes:\nCaso 1002: enviado."));
    verifyEachSentOnce({1002});
    QCOMPARE(stateOf(1002, "DIR_PARA"), kAngela);
}

// When the outbox cannot take the notice, the mail log says so after the
// failure, and the decision stays recorded.
void tst_AvisosPendientes::noticeThatCannotBeKeptIsTold()
{
    stopSmtp();
    m_env.failAt(QStringLiteral("Invoke"), QStringLiteral("EjecutarSQL INSERT INTO NM_AVPEN"), kFailure);
    m_env.view(1002);
    m_env.decide(false, QStringLiteral("Documento ilegible."));
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    const QString log = text(m_env.mailLog());
    QVERIFY2(log.startsWith(kSending + connectionRefused()), qPrintable(log));
    QVERIFY2(log.endsWith(QStringLiteral("\r\nEl aviso no quedó guardado para reenviarlo: ") + kFailure + QStringLiteral("\r\n")),
             qPrintable(log));
    QCOMPARE(m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1002"))
                 .value(QStringLiteral("EST_SOLI"))
                 .toString(),
             QStringLiteral("R"));
    QVERIFY(m_env.rows(QStringLiteral("SELECT NUM_AVIS FROM NM_AVPEN")).isEmpty());
}

QTEST_MAIN(tst_AvisosPendientes)
#include "tst_AvisosPendientes.moc"
