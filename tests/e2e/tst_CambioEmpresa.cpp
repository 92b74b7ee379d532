// The host changes its current company after the module loaded: once the
// approver refreshes the list, everything the form reads and writes is the
// new company's. Company 2 numbers a case 1001 as company 1 does, with the
// same applicant and type and its own responsible (the shared fixture), so
// a read that kept the first company finds a request of that number there:
// the workflow task, and with it the authorisation and the decision's rows,
// the history, the outbox and the document settings. Through the form's
// widgets on the offscreen display, with the real application server and
// database, the document service over HTTP, the SMTP server and PAM.

#include "E2EFixture.h"
#include "SmtpServerControl.h"

#include "DZelvano.h"
#include "SClientDataSet.h"
#include "TDocumentKey.h"
#include "TDocumentStore.h"
#include "TField.h"
#include "TNoticeStore.h"
#include "UHistorial.h"
#include "UZelvano.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace {

const QString kReason = QStringLiteral("El avalúo no corresponde al inmueble.");
const QString kEmployeeNorte = QStringLiteral("jose.munoz@norte.example");
const QString kResponsibleNorte = QStringLiteral("hernan.zuniga@norte.example");
const QString kRecordedNorte = QStringLiteral("Pendiente | PORTAL | 71234567 | Hernán Zúñiga Cárdenas | ");
const QString kRecorded1001 = QStringLiteral("Pendiente | PORTAL | 79845123 | Andrés Felipe Gómez Peña | ");

// The requests listed, by company and case, in the list's order.
QStringList listedRequests()
{
    QStringList listed;
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    for (requests->First(); !requests->Eof(); requests->Next())
        listed << QStringLiteral("%1/%2").arg(DtmZelvano->QryNmTeretCOD_EMPR->AsInteger())
                      .arg(DtmZelvano->QryNmTeretCAS_CONT->AsInteger());
    std::sort(listed.begin(), listed.end());
    return listed;
}

} // namespace

class tst_CambioEmpresa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_env.finish(); }
    void cleanup();

    void decidesTheNewCompanysRequest_data();
    void decidesTheNewCompanysRequest();
    void outboxOfTheNewCompany();
    void documentsFromTheNewCompanysSettings();

private:
    // Loaded as company 1 with company 2's shared numbers, the history of
    // company 1's 1001 open; then the host switches to company 2 and the
    // approver refreshes the list.
    void switchAfterLoading(const QString &user);
    void verifyCompanyOneUntouched();
    QString pick(QAction *item);
    void stopSmtp();
    void startSmtp();

    E2EFixture m_env;
    bool m_smtpStopped = false;
};

void tst_CambioEmpresa::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZELVANO_SMTP_SCRIPT").isEmpty(), "run through ctest: the smtp fixture sets the server up");
    m_env.start();
}

void tst_CambioEmpresa::cleanup()
{
    if (m_smtpStopped)
        startSmtp();
    m_env.tearDown();
}

void tst_CambioEmpresa::stopSmtp()
{
    QVERIFY(SmtpServerControl::stop());
    m_smtpStopped = true;
}

void tst_CambioEmpresa::startSmtp()
{
    QVERIFY(SmtpServerControl::start());
    m_smtpStopped = false;
}

QString tst_CambioEmpresa::pick(QAction *item)
{
    const qsizetype before = m_env.messages.size();
    item->trigger();
    return m_env.messages.size() == before + 1 ? m_env.messages.last() : QStringLiteral("(no box shown)");
}

void tst_CambioEmpresa::switchAfterLoading(const QString &user)
{
    m_env.setUp(user, 1);
    m_env.addCompanySharingNumbers();
    QVERIFY(!listedRequests().contains(QStringLiteral("2/1001")));
    m_env.select(1001);
    m_env.openHistory();
    QCOMPARE(E2EFixture::historyRows(), QStringList{kRecorded1001});

    m_env.switchCompany(2);
    m_env.refresh();
    QCOMPARE(listedRequests(), (QStringList{QStringLiteral("2/1001"), QStringLiteral("2/2001"), QStringLiteral("2/2002")}));
    m_env.select(1001);
    QCOMPARE(DtmZelvano->QryNmTeretDtfNomEmpl->AsString(), QStringLiteral("José Luis Muñoz (Norte)"));
    QCOMPARE(DtmZelvano->QryWfNhtarCOD_RESP->AsFloat(), 71234567.0);
    QCOMPARE(FrmZelvano->FrmHistorial->LblCaso->text(), QStringLiteral("Caso 1001"));
    QCOMPARE(E2EFixture::historyRows(), QStringList{kRecordedNorte});
}

void tst_CambioEmpresa::verifyCompanyOneUntouched()
{
    QCOMPARE(m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1001"))
                 .value(QStringLiteral("EST_SOLI"))
                 .toString(),
             QStringLiteral("P"));
    QCOMPARE(m_env.rows(QStringLiteral("SELECT RMT_CONT FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001")).size(), 1);
    QCOMPARE(m_env.rows(QStringLiteral("SELECT NRO_CONS FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001")).size(), 0);
}

// Company 2's responsible decides company 2's request with its own task; the
// responsible of company 1's request of that number may not decide it.
void tst_CambioEmpresa::decidesTheNewCompanysRequest_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("negado");   // the refusal; empty: decided
    QTest::addColumn<QStringList>("destinatarios");

    QTest::newRow("approved by company 2's responsible") << "HZUNIGA" << "A" << QString() << QStringList{kEmployeeNorte};
    QTest::newRow("rejected by company 2's responsible")
        << "HZUNIGA" << "R" << QString() << QStringList{kEmployeeNorte, kResponsibleNorte};
    QTest::newRow("company 1's responsible of 1001 may not approve it")
        << "AGOMEZ" << "A" << QStringLiteral("Usted no esta autorizado para aprobar esta solicitud.") << QStringList{};
    QTest::newRow("company 1's responsible of 1001 may not reject it")
        << "AGOMEZ" << "R" << QStringLiteral("Usted no esta autorizado para rechazar esta solicitud.") << QStringList{};
}

void tst_CambioEmpresa::decidesTheNewCompanysRequest()
{
    QFETCH(QString, usuario);
    QFETCH(QString, accion);
    QFETCH(QString, negado);
    QFETCH(QStringList, destinatarios);
    const bool approve = accion == u"A";

    switchAfterLoading(usuario);
    if (QTest::currentTestFailed())
        return;
    m_env.view(1001);
    m_env.decide(approve, kReason);

    verifyCompanyOneUntouched();
    const QVariantMap request = m_env.row(
        QStringLiteral("SELECT EST_SOLI, ACT_USUA FROM NM_TERET WHERE COD_EMPR = 2 AND CAS_CONT = 1001"));
    const QList<QVariantMap> tasks = m_env.rows(QStringLiteral(
        "SELECT COD_RESP, COD_FLUJ, COD_ESTA FROM WF_NHTAR WHERE COD_EMPR = 2 AND CAS_CONT = 1001 AND RMT_CONT > 1"));
    const QList<QVariantMap> withdrawals =
        m_env.rows(QStringLiteral("SELECT RMT_PROA FROM NM_RETCE WHERE COD_EMPR = 2 AND CAS_CONT = 1001"));
    if (!negado.isEmpty()) {
        QCOMPARE(m_env.errors, QStringList{negado});
        QCOMPARE(request.value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("P"));
        QVERIFY(tasks.isEmpty());
        QVERIFY(withdrawals.isEmpty());
        QVERIFY(m_env.mails().isEmpty());
        QCOMPARE(E2EFixture::historyRows(), QStringList{kRecordedNorte});
        return;
    }

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(m_env.messages.isEmpty(), qPrintable(m_env.messages.join(u'\n')));
    QCOMPARE(QString::fromLocal8Bit(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(request.value(QStringLiteral("EST_SOLI")).toString(), accion);
    QCOMPARE(request.value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("HZUNIGA"));
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_RESP")).toDouble(), 71234567.0);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_FLUJ")).toInt(), 9);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_ESTA")).toInt(), approve ? 2 : 3);
    QCOMPARE(withdrawals.size(), approve ? 1 : 0);
    if (approve)
        QCOMPARE(withdrawals[0].value(QStringLiteral("RMT_PROA")).toInt(), 5);

    const QList<QJsonObject> mails = m_env.mails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].value(u"rcpt_tos").toVariant().toStringList(), destinatarios);
    const QList<QJsonObject> filings = m_env.serviceRequests(QStringLiteral("integracion"));
    QCOMPARE(filings.size(), approve ? 1 : 0);
    for (const QJsonObject &entry : filings + m_env.serviceRequests(QStringLiteral("borrar")))
        QCOMPARE(entry.value(u"Empresa").toInt(), 2);

    // The history beside the form shows the row the decision wrote, company 2's.
    const QStringList history = E2EFixture::historyRows();
    QCOMPARE(history.size(), 2);
    QVERIFY2(history.first().startsWith((approve ? QStringLiteral("Aprobada") : QStringLiteral("Rechazada"))
                                        + QStringLiteral(" | HZUNIGA | 71234567 | Hernán Zúñiga Cárdenas | ")),
             qPrintable(history.first()));
    QCOMPARE(history.last(), kRecordedNorte);
}

// A notice of company 1 is pending when the host switches; the rejection of
// company 2's 1001 is kept while the SMTP server is down. The outbox lists
// and resends company 2's notice alone, and company 1's stays pending.
void tst_CambioEmpresa::outboxOfTheNewCompany()
{
    m_env.setUp(QStringLiteral("HZUNIGA"), 1);
    m_env.addCompanySharingNumbers();
    TNoticeRecord companyOne;
    companyOne.caseNumber = 1001;
    companyOne.kind = QStringLiteral("AP");
    companyOne.employee = 1032456789;
    companyOne.responsible = 79845123;
    companyOne.to = QStringLiteral("jose.munoz@correo.example");
    companyOne.subject = QStringLiteral("Aprobación de su solicitud");
    companyOne.message = QStringLiteral("Su solicitud 1001 fue aprobada.");
    TNoticeStore(*DtmZelvano).Save(companyOne, QStringLiteral("AGOMEZ"), QStringLiteral("sin servidor"));

    m_env.switchCompany(2);
    m_env.refresh();
    stopSmtp();
    m_env.view(1001);
    m_env.decide(false, kReason);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY(QString::fromLocal8Bit(m_env.mailLog()).startsWith(QStringLiteral("Error Procesando (R)")));

    const QString listed = pick(FrmZelvano->MniAvisosPendientes);
    QVERIFY2(listed.startsWith(QStringLiteral("Avisos pendientes de envío:\nCaso 1001: aviso de rechazo sin enviar desde el ")),
             qPrintable(listed));
    QCOMPARE(listed.count(u'\n'), 1);

    startSmtp();
    QCOMPARE(pick(FrmZelvano->MniReenviarAvisos), QStringLiteral("Reenvío de avisos pendientes:\nCaso 1001: enviado."));
    const QList<QJsonObject> mails = m_env.mails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].value(u"rcpt_tos").toVariant().toStringList(), (QStringList{kEmployeeNorte, kResponsibleNorte}));
    const QString kept = QStringLiteral("SELECT EST_AVIS FROM NM_AVPEN WHERE COD_EMPR = %1 AND CAS_CONT = 1001");
    QCOMPARE(m_env.row(kept.arg(2)).value(QStringLiteral("EST_AVIS")).toString(), QStringLiteral("E"));
    QCOMPARE(m_env.row(kept.arg(1)).value(QStringLiteral("EST_AVIS")).toString(), QStringLiteral("P"));
    QCOMPARE(pick(FrmZelvano->MniAvisosPendientes), QStringLiteral("No hay avisos pendientes de envío."));
}

// Company 2 keeps its documents in a folder (its web-service settings name
// no service): after the switch the request's document is read from there,
// not from company 1's document service.
void tst_CambioEmpresa::documentsFromTheNewCompanysSettings()
{
    m_env.setUp(QStringLiteral("HZUNIGA"), 1);
    m_env.addCompanySharingNumbers();
    m_env.switchCompany(2, false);
    m_env.refresh();
    const QString folder = m_env.integrationFolder() + QStringLiteral("/Documentos");
    const QByteArray bytes = E2EFixture::documentBytes(1001);
    TDocumentStore::ForFolder(folder).PutUpload(TDocumentKey{2, 1032456789, 1001, QStringLiteral("VNmRetce")},
                                                QStringLiteral("soporte-norte.pdf"), bytes);

    // None in the service under company 2's key: an earlier test may have left one.
    m_env.placeDocument(1001, QStringLiteral("soporte.pdf"), QByteArray());
    m_env.view(1001, QStringLiteral("soporte-norte.pdf"), false);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(m_env.shellFiles, QStringList{m_env.localDocument(QStringLiteral("soporte-norte.pdf"))});
    QFile local(m_env.localDocument(QStringLiteral("soporte-norte.pdf")));
    QVERIFY(local.open(QIODevice::ReadOnly));
    QCOMPARE(local.readAll(), bytes);
    QVERIFY(m_env.serviceRequests().isEmpty());
}

QTEST_MAIN(tst_CambioEmpresa)
#include "tst_CambioEmpresa.moc"
