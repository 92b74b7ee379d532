// Approving and rejecting requests end to end, through the approval form's
// widgets on the offscreen display: the real application server and
// database, the document service over HTTP, the SMTP server and the domain
// logon through PAM. Each case reads back what the approver saw (messages,
// confirmations, the credential dialog), the mail log, the rows written, the
// notices received, the requests the document service received, and where
// the document is left: locally, as an upload and as a filing.

#include "ActingIdentity.h"
#include "E2EFixture.h"

#include "DZelvano.h"
#include "Exception.h"
#include "MailDecode.h"
#include "SClientDataSet.h"
#include "TDBMemo.h"
#include "TField.h"
#include "TFrmInfoP50.h"
#include "TLogon.h"
#include "TZelvanoServer.h"
#include "UZelvano.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

using TButton = E2EFixture::TButton;
using TCredentialStep = E2EFixture::TCredentialStep;

const QString kApprove = QStringLiteral("¿Confirma la aprobación de la solicitud?");
const QString kReject = QStringLiteral("¿Confirma el rechazo de la solicitud?");
const QString kNotViewed = QStringLiteral("No ha Visualizado el archivo Por Favor Verifique...");
const QString kJose = QStringLiteral("jose.munoz@correo.example");
const QString kAndres = QStringLiteral("andres.gomez@velbor.example");
const QString kServerFailure = QStringLiteral("El servidor de aplicaciones no responde.");

QString password()
{
    return qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD");
}

QString windowsUser()
{
    return qEnvironmentVariable("ZELVANO_TEST_WINDOWS_USER");
}

QList<TCredentialStep> accepted()
{
    return {{password(), TButton::Accept, {}}};
}

// The log as the approver reads it: the locale's encoding.
QString text(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}

QString noAddress(const QString &idNumber)
{
    return QStringLiteral("La cédula: ") + idNumber
           + QStringLiteral(" no tiene parametrizado el campo Mail Box en el Maestro de Empleado.\rRevise por favor.");
}

QString invalidAddress(const QString &idNumber)
{
    return QStringLiteral("La cédula: ") + idNumber
           + QStringLiteral(" no tiene parametrizada una dirección de correo válida en el campo Mail Box en el "
                            "Maestro de Empleado.\rRevise por favor.");
}

// What a decision's progress window went through, as the approver sees it:
// shown, what it showed while the decision was recorded and the notice
// composed (server calls named in marks), what it showed when it went, and
// how many shell calls had been made when it was freed.
class TProgressWatch : public QObject
{
public:
    TProgressWatch(E2EFixture &env, QMap<QString, QString> marks) : m_env(env), m_marks(std::move(marks))
    {
        qApp->installEventFilter(this);
        m_env.formServer().setFailureInjector([this](const QString &op, const QString &detail) { serverCall(op, detail); });
    }
    ~TProgressWatch() override { qApp->removeEventFilter(this); }

    // The server call (operation and the start of its description) that fails.
    void failAt(const QString &operation, const QString &detail, const QString &message)
    {
        m_failure = {operation, detail, message};
    }

    QStringList timeline;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<TFrmInfoP50 *>(watched);
        if (window && event->type() == QEvent::Show) {
            m_window = window;
            timeline << QStringLiteral("shown");
            connect(window, &QObject::destroyed, this, [this] {
                timeline << QStringLiteral("freed after %1 shell calls").arg(m_env.shellFiles.size());
            });
        } else if (window && event->type() == QEvent::Hide) {
            timeline << QStringLiteral("hidden: ") + state(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QString state(const TFrmInfoP50 *window)
    {
        return QStringLiteral("%1 | %2 | %3/%4 | %5")
            .arg(window->Mensaje(), window->Empleado())
            .arg(window->Position())
            .arg(window->Total())
            .arg(window->Error());
    }

    void serverCall(const QString &op, const QString &detail)
    {
        for (auto mark = m_marks.begin(); mark != m_marks.end(); ++mark)
            if (detail.startsWith(mark.key()))
                timeline << mark.value() + QStringLiteral(": ")
                                + (m_window && m_window->isVisible() ? state(m_window) : QStringLiteral("no window"));
        if (m_failure.size() == 3 && op == m_failure[0] && detail.startsWith(m_failure[1])) {
            const QString message = m_failure[2];
            m_failure.clear();
            throw EDatabaseError(message);
        }
    }

    E2EFixture &m_env;
    const QMap<QString, QString> m_marks;
    QStringList m_failure;
    QPointer<TFrmInfoP50> m_window;
};

} // namespace

class tst_Decisiones : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void cleanup() { m_env.tearDown(); }

    void outcome_data();
    void outcome();
    void companySharingNumbers_data();
    void companySharingNumbers();
    void refused_data();
    void refused();
    void cancelThenApprove();
    void twoApprovalsOnePrompt();
    void secondClickWhileDeciding_data();
    void secondClickWhileDeciding();
    void wrongPassword();
    void withoutWindowsUserRejects();
    void filingRefused();
    void mailLogCannotBeCreated_data();
    void mailLogCannotBeCreated();
    void progressWindow_data();
    void progressWindow();
    void addressOfLastViewing_data();
    void addressOfLastViewing();
    void silentMailServer();

private:
    int employee() const { return DtmZelvano->QryNmTeretCOD_EMPL->AsInteger(); }
    QString stateOf(int caso)
    {
        return m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(caso))
            .value(QStringLiteral("EST_SOLI"))
            .toString();
    }
    int count(const QString &sql) { return m_env.rows(sql).size(); }
    // Company 1's case 1001 as seeded: pending, its first task only, no withdrawal.
    void verifyCompanyOneUntouched()
    {
        QCOMPARE(stateOf(1001), QStringLiteral("P"));
        QCOMPARE(count(QStringLiteral("SELECT RMT_CONT FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001")), 1);
        QCOMPARE(count(QStringLiteral("SELECT NRO_CONS FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001")), 0);
    }
    // Nothing recorded for the request, its document where the viewing left it.
    void verifyUntouched(int caso, int empl, bool viewed, const QString &name = QStringLiteral("soporte.pdf"));

    // Declared first: it outlives the module the fixture unloads.
    TActingIdentity m_acting;
    E2EFixture m_env;
};

void tst_Decisiones::verifyUntouched(int caso, int empl, bool viewed, const QString &name)
{
    QCOMPARE(stateOf(caso), QStringLiteral("P"));
    QCOMPARE(count(QStringLiteral("SELECT NRO_CONS FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(caso)), 0);
    QCOMPARE(count(QStringLiteral("SELECT RMT_CONT FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = %1 AND RMT_CONT > 1")
                       .arg(caso)),
             0);
    QVERIFY(m_env.mails().isEmpty());
    QVERIFY(m_env.mailLog().isNull());
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), 0);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("borrar")).size(), 0);
    if (viewed) {
        QVERIFY(QFile::exists(m_env.localDocument(name)));
        QVERIFY(m_env.uploaded(empl, caso));
    }
    QVERIFY(m_env.integrated(empl, caso).isEmpty());
}

// Every outcome of a confirmed decision. "falla" names the server operation
// made to fail (operation and the start of its description).
void tst_Decisiones::outcome_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("preparacion");   // SQL run before the decision
    QTest::addColumn<QStringList>("falla");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("registrada");
    QTest::addColumn<QStringList>("destinatarios");

    const QString ok = QStringLiteral("Correo Enviado Exitosamente\r\n");
    QTest::newRow("aprobada") << "A" << 1001 << QString() << QString() << QStringList() << ok << true
                              << QStringList{kJose};
    QTest::newRow("rechazada") << "R" << 1001 << QStringLiteral("El certificado del fondo no está vigente.")
                               << QString() << QStringList() << ok << true << QStringList{kJose, kAndres};
    QTest::newRow("rechazada, motivo en blanco") << "R" << 1001 << QStringLiteral("   ") << QString() << QStringList()
                                                 << ok << true << QStringList{kJose, kAndres};
    QTest::newRow("falla Procesar (A)")
        << "A" << 1001 << QString() << QString() << QStringList{"Invoke", "EjecutarSQL INSERT INTO WF_NHTAR"}
        << QStringLiteral("Error Procesando (A): ") + kServerFailure + QStringLiteral("\r\n") << false << QStringList();
    // Another approver's session changed the request after the list was read.
    QTest::newRow("falla Procesar (A), solicitud modificada en otra sesión")
        << "A" << 1001 << QString()
        << QStringLiteral("UPDATE NM_TERET SET ACT_USUA = 'LMARTINE' WHERE COD_EMPR = 1 AND CAS_CONT = 1001")
        << QStringList()
        << QStringLiteral("Error Procesando (A): El registro fue modificado o eliminado por otro usuario.\r\n") << false
        << QStringList();
    QTest::newRow("falla Procesar (R)")
        << "R" << 1001 << QStringLiteral("Falta la cotización.") << QString()
        << QStringList{"Invoke", "EjecutarSQL INSERT INTO WF_NHTAR"}
        << QStringLiteral("Error Procesando (R): ") + kServerFailure + QStringLiteral("\r\n") << false << QStringList();
    QTest::newRow("falla ArmarCorreo (A)")
        << "A" << 1001 << QString() << QString() << QStringList{"GetRecords", "DtsPGnInfno"}
        << QStringLiteral("Error Procesando (A)\r\nArmando Correo (A): ") + kServerFailure + QStringLiteral("\r\n")
        << true << QStringList();
    QTest::newRow("falla envío (A), empleado sin dirección")
        << "A" << 1008 << QString() << QString() << QStringList()
        << QStringLiteral("Error Procesando (A)\r\nArmando Correo (A)\r\nEnviando Correo (A): ")
               + noAddress(QStringLiteral("80123456")) + QStringLiteral("\r\n")
        << true << QStringList();
    QTest::newRow("falla envío (R), dirección no válida")
        << "R" << 1002 << QStringLiteral("La matrícula no corresponde al semestre.") << QString() << QStringList()
        << QStringLiteral("Error Procesando (R)\r\nArmando Correo (R)\r\nEnviando Correo (R): ")
               + invalidAddress(QStringLiteral("1020304050")) + QStringLiteral("\r\n")
        << true << QStringList();
    QTest::newRow("falla envío (A), el servidor rechaza el buzón")
        << "A" << 1001 << QString()
        << QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = 'clave-errada' WHERE COD_USUA = 'AGOMEZ'") << QStringList()
        << QStringLiteral("Error Procesando (A)\r\nArmando Correo (A)\r\nEnviando Correo (A): "
                          "El servidor SMTP rechazó el usuario o la contraseña: "
                          "535 5.7.8 Authentication credentials invalid\r\n")
        << true << QStringList();
    QTest::newRow("falla envío (R), responsable sin dirección")
        << "R" << 1001 << QStringLiteral("Documento ilegible.")
        << QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = NULL WHERE COD_EMPR = 1 AND COD_EMPL = 79845123")
        << QStringList()
        << QStringLiteral("Error Procesando (R)\r\nArmando Correo (R)\r\nEnviando Correo (R): ")
               + noAddress(QStringLiteral("79845123")) + QStringLiteral("\r\n")
        << true << QStringList();
}

void tst_Decisiones::outcome()
{
    QFETCH(QString, accion);
    QFETCH(int, caso);
    QFETCH(QString, motivo);
    QFETCH(QString, preparacion);
    QFETCH(QStringList, falla);
    QFETCH(QString, log);
    QFETCH(bool, registrada);
    QFETCH(QStringList, destinatarios);
    const bool approve = accion == u"A";

    m_env.setUp();
    if (!preparacion.isEmpty())
        m_env.exec(preparacion);
    m_env.view(caso);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    const int empl = employee();
    const QString local = m_env.localDocument(QStringLiteral("soporte.pdf"));
    QVERIFY(QFile::exists(local));

    QString identityDuringDecision;
    if (!falla.isEmpty()) {
        m_env.failAt(falla[0], falla[1], kServerFailure);
    } else {
        // What the user-interface thread acts as while the decision is recorded.
        m_env.formServer().setFailureInjector([&](const QString &op, const QString &detail) {
            if (op == u"Invoke" && detail.startsWith(u"EjecutarSQL INSERT INTO WF_NHTAR"))
                identityDuringDecision = m_acting.Current();
        });
    }
    m_env.decide(approve, motivo);

    // What the approver saw: the confirmation, the credentials once for an
    // approval, no error from the host, the log in the text viewer.
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(m_env.messages.isEmpty(), qPrintable(m_env.messages.join(u'\n')));
    QCOMPARE(m_env.confirmations, QStringList{approve ? kApprove : kReject});
    QCOMPARE(m_env.credentialShows, approve ? 1 : 0);
    QCOMPARE(m_env.shellFiles.value(1), m_env.mailLogPath());
    QCOMPARE(m_env.progressWindows(), 0);
    QCOMPARE(text(m_env.mailLog()), log);
    QCOMPARE(m_env.mailLog(), log.toLocal8Bit());
    // The validated identity lasts as long as the approval, no longer.
    if (falla.isEmpty() && registrada)
        QCOMPARE(identityDuringDecision, approve ? QStringLiteral("QUENDARIS\\") + windowsUser() : QString());
    QVERIFY(m_acting.Current().isEmpty());

    // The database.
    const QVariantMap request = m_env.row(
        QStringLiteral("SELECT EST_SOLI, ACT_USUA, ACT_ESTA, MOT_RECH FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1")
            .arg(caso));
    QCOMPARE(request.value(QStringLiteral("EST_SOLI")).toString(), registrada ? accion : QStringLiteral("P"));
    if (registrada) {
        QCOMPARE(request.value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("AGOMEZ"));
        QCOMPARE(request.value(QStringLiteral("ACT_ESTA")).toString(), QStringLiteral("M"));
        QVERIFY(!FrmZelvano->BitBtnAprobar->isEnabled() && !FrmZelvano->BitBtnRechazar->isEnabled());
    } else {
        QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled() && FrmZelvano->BitBtnRechazar->isEnabled());
    }
    // The reason typed is stored before the decision and stays stored.
    if (!approve)
        QCOMPARE(request.value(QStringLiteral("MOT_RECH")).toString(), motivo);
    QCOMPARE(count(QStringLiteral("SELECT NUM_CASO FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(caso)),
             registrada && approve ? 1 : 0);
    const QList<QVariantMap> tasks = m_env.rows(
        QStringLiteral("SELECT RMT_CONT, COD_ESTA, ACT_USUA FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = %1 AND RMT_CONT > 1")
            .arg(caso));
    QCOMPARE(tasks.size(), registrada ? 1 : 0);
    if (registrada)
        QCOMPARE(tasks[0].value(QStringLiteral("COD_ESTA")).toInt(), approve ? 2 : 3);

    // The notice.
    const QList<QJsonObject> mails = m_env.mails();
    QCOMPARE(mails.size(), destinatarios.isEmpty() ? 0 : 1);
    if (!destinatarios.isEmpty()) {
        QCOMPARE(mails[0].value(u"rcpt_tos").toVariant().toStringList(), destinatarios);
        const ParsedMail mail = parseMail(QByteArray::fromBase64(mails[0].value(u"content_base64").toString().toLatin1()));
        QCOMPARE(decodeHeader(mail.field("Subject")),
                 approve ? QStringLiteral("Aprobación de su solicitud de retiro de cesantías")
                         : QStringLiteral("Rechazo de su solicitud de retiro de cesantías"));
        if (!approve)
            QVERIFY(mails[0].value(u"decoded").toObject().value(u"body").toString().contains(motivo));
    }

    // The document service: what it was sent, and where the document is.
    // An approval files its document only once it is recorded.
    const QList<QJsonObject> filings = m_env.serviceRequests(QStringLiteral("integracion"));
    const QList<QJsonObject> deletions = m_env.serviceRequests(QStringLiteral("borrar"));
    QCOMPARE(filings.size(), approve && registrada ? 1 : 0);
    QCOMPARE(deletions.size(), registrada ? 1 : 0);
    for (const QJsonObject &entry : filings + deletions) {
        QCOMPARE(entry.value(u"Codigo").toInt(), 700);
        QCOMPARE(entry.value(u"Registro").toInt(), caso);
        QCOMPARE(entry.value(u"Caso").toInt(), caso);
        QCOMPARE(entry.value(u"Empleado").toInt(), empl);
        QCOMPARE(entry.value(u"Tabla").toString(), QStringLiteral("VNmRetce"));
        QCOMPARE(entry.value(u"HayError").toInt(), 0);
    }
    if (approve && registrada) {
        QCOMPARE(filings[0].value(u"Usuario").toString(), windowsUser());
        QVERIFY(filings[0].value(u"ClaveRecibida").toBool());
        QCOMPARE(m_env.integrated(empl, caso), E2EFixture::documentBytes(caso));
    } else {
        QVERIFY(m_env.integrated(empl, caso).isEmpty());
    }
    QCOMPARE(m_env.uploaded(empl, caso), !registrada);
    QCOMPARE(QFile::exists(local), !registrada);
}

// Company 2's request 1001 beside company 1's of the same number, applicant
// and type: company 2's responsible decides it, the workflow row carries
// company 2's responsible and flow, the rejection's blind copy goes to
// company 2's responsible, and company 1's case stays as it was.
void tst_Decisiones::companySharingNumbers_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QStringList>("destinatarios");
    const QString employeeNorte = QStringLiteral("jose.munoz@norte.example");
    QTest::newRow("aprobada") << "A" << QStringList{employeeNorte};
    QTest::newRow("rechazada") << "R" << QStringList{employeeNorte, QStringLiteral("hernan.zuniga@norte.example")};
}

void tst_Decisiones::companySharingNumbers()
{
    QFETCH(QString, accion);
    QFETCH(QStringList, destinatarios);
    const bool approve = accion == u"A";
    const QString motivo = QStringLiteral("El avalúo no corresponde al inmueble.");

    m_env.setUp(QStringLiteral("HZUNIGA"), 2);
    m_env.addCompanySharingNumbers();
    m_env.view(1001);
    QCOMPARE(DtmZelvano->QryNmTeretCOD_EMPR->AsInteger(), 2);
    m_env.decide(approve, motivo);

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(m_env.messages.isEmpty(), qPrintable(m_env.messages.join(u'\n')));
    QCOMPARE(m_env.confirmations, QStringList{approve ? kApprove : kReject});
    QCOMPARE(text(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));

    const QVariantMap request = m_env.row(
        QStringLiteral("SELECT EST_SOLI, ACT_USUA FROM NM_TERET WHERE COD_EMPR = 2 AND CAS_CONT = 1001"));
    QCOMPARE(request.value(QStringLiteral("EST_SOLI")).toString(), accion);
    QCOMPARE(request.value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("HZUNIGA"));
    const QList<QVariantMap> tasks = m_env.rows(QStringLiteral(
        "SELECT COD_RESP, COD_FLUJ, COD_ESTA FROM WF_NHTAR WHERE COD_EMPR = 2 AND CAS_CONT = 1001 AND RMT_CONT > 1"));
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_RESP")).toDouble(), 71234567.0);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_FLUJ")).toInt(), 9);
    QCOMPARE(tasks[0].value(QStringLiteral("COD_ESTA")).toInt(), approve ? 2 : 3);
    const QList<QVariantMap> withdrawals =
        m_env.rows(QStringLiteral("SELECT RMT_PROA FROM NM_RETCE WHERE COD_EMPR = 2 AND CAS_CONT = 1001"));
    QCOMPARE(withdrawals.size(), approve ? 1 : 0);
    if (approve)
        QCOMPARE(withdrawals[0].value(QStringLiteral("RMT_PROA")).toInt(), 5);
    verifyCompanyOneUntouched();

    const QList<QJsonObject> mails = m_env.mails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].value(u"rcpt_tos").toVariant().toStringList(), destinatarios);

    const QList<QJsonObject> filings = m_env.serviceRequests(QStringLiteral("integracion"));
    QCOMPARE(filings.size(), approve ? 1 : 0);
    for (const QJsonObject &entry : filings + m_env.serviceRequests(QStringLiteral("borrar")))
        QCOMPARE(entry.value(u"Empresa").toInt(), 2);
    if (approve)
        QCOMPARE(m_env.integrated(1032456789, 1001), E2EFixture::documentBytes(1001));
}

// Decisions that stop before anything is recorded: the message the host
// shows (none for a No), whether the confirmation was asked, and nothing
// changed, no log written, the document left where it was.
void tst_Decisiones::refused_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("accion");
    QTest::addColumn<int>("caso");
    QTest::addColumn<QString>("vista");   // "si", "no", "borrada", "otra" (the document of 1002)
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<bool>("preguntada");

    const QString noApprove = QStringLiteral("Usted no esta autorizado para aprobar esta solicitud.");
    const QString noReject = QStringLiteral("Usted no esta autorizado para rechazar esta solicitud.");
    const QString motivo = QStringLiteral("Soporte incompleto.");
    QTest::newRow("otro responsable aprueba") << "LMARTINE" << "A" << 1001 << "si" << QString() << int(mrYes) << noApprove << false;
    QTest::newRow("otro responsable rechaza") << "LMARTINE" << "R" << 1001 << "si" << motivo << int(mrYes) << noReject << false;
    QTest::newRow("usuario sin empleado") << "ADMIN" << "A" << 1001 << "si" << QString() << int(mrYes) << noApprove << false;
    QTest::newRow("solicitud de otro responsable") << "AGOMEZ" << "R" << 1007 << "si" << motivo << int(mrYes) << noReject << false;
    QTest::newRow("sin visualizar (A)") << "AGOMEZ" << "A" << 1001 << "no" << QString() << int(mrYes) << kNotViewed << false;
    QTest::newRow("sin visualizar (R)") << "AGOMEZ" << "R" << 1001 << "no" << motivo << int(mrYes) << kNotViewed << false;
    QTest::newRow("archivo borrado") << "AGOMEZ" << "A" << 1001 << "borrada" << QString() << int(mrYes) << kNotViewed << false;
    QTest::newRow("documento de otra solicitud (A)") << "AGOMEZ" << "A" << 1001 << "otra" << QString() << int(mrYes) << kNotViewed << false;
    QTest::newRow("documento de otra solicitud (R)") << "AGOMEZ" << "R" << 1001 << "otra" << motivo << int(mrYes) << kNotViewed << false;
    QTest::newRow("motivo vacío") << "AGOMEZ" << "R" << 1001 << "si" << QString() << int(mrYes)
                                  << QStringLiteral("Debe especificar el motivo de rechazo.") << false;
    QTest::newRow("no confirma (A)") << "AGOMEZ" << "A" << 1001 << "si" << QString() << int(mrNo) << QString() << true;
    QTest::newRow("no confirma (R)") << "AGOMEZ" << "R" << 1001 << "si" << motivo << int(mrNo) << QString() << true;
    QTest::newRow("aprobar sin usuario de Windows")
        << "LMARTINE" << "A" << 1007 << "si" << QString() << int(mrYes)
        << QStringLiteral("Usted no tiene asociado su usario de windows, por favor contactar al administrador del sistema.")
        << true;
}

void tst_Decisiones::refused()
{
    QFETCH(QString, usuario);
    QFETCH(QString, accion);
    QFETCH(int, caso);
    QFETCH(QString, vista);
    QFETCH(QString, motivo);
    QFETCH(int, respuesta);
    QFETCH(QString, mensaje);
    QFETCH(bool, preguntada);

    m_env.setUp(usuario);
    if (vista == u"otra") {
        m_env.view(1002);
        m_env.select(caso);
    } else if (vista == u"no") {
        m_env.select(caso);
    } else {
        m_env.view(caso);
    }
    if (vista == u"borrada")
        QVERIFY(QFile::remove(m_env.localDocument(QStringLiteral("soporte.pdf"))));
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    const int empl = employee();
    m_env.answerConfirmation(respuesta);
    m_env.scriptCredentials(accepted());
    if (!motivo.isEmpty())
        m_env.typeReason(motivo);
    if (accion == u"A")
        m_env.clickApprove();
    else
        m_env.clickReject();

    QCOMPARE(m_env.errors, mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
    QCOMPARE(m_env.confirmations.size(), preguntada ? 1 : 0);
    QCOMPARE(m_env.credentialShows, 0);
    QVERIFY(m_env.messages.isEmpty());
    QVERIFY(m_env.shellFiles.filter(QStringLiteral("MailLog")).isEmpty());
    verifyUntouched(caso, empl, vista == u"si");
    // What was typed stays in the memo.
    QCOMPARE(FrmZelvano->DBMMotRech->toPlainText(), motivo);
}

// Cancelling the credential dialog ends the approval; the next one shows the
// dialog again, with the password box as it was left.
void tst_Decisiones::cancelThenApprove()
{
    m_env.setUp();
    m_env.view(1001);
    const int empl = employee();
    m_env.scriptCredentials({{QStringLiteral("a medias"), TButton::Cancel, {}}});
    m_env.clickApprove();
    QCOMPARE(m_env.credentialShows, 1);
    QVERIFY(m_env.errors.isEmpty());
    verifyUntouched(1001, empl, true);

    m_env.scriptCredentials(accepted());
    m_env.clickApprove();
    QCOMPARE(m_env.credentialShows, 2);
    QCOMPARE(m_env.credentialPasswords, (QStringList{QString(), QStringLiteral("a medias")}));
    QCOMPARE(m_env.credentialUsers, (QStringList{windowsUser(), windowsUser()}));
    QVERIFY(m_env.passwordFocused);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(text(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(stateOf(1001), QStringLiteral("A"));
}

// The credentials accepted by the first approval serve every later decision
// of the form: no second prompt, and the service, which checks the password
// against the domain again, accepts the second filing too.
void tst_Decisiones::twoApprovalsOnePrompt()
{
    m_env.setUp();
    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = 'angela.castano@correo.example' WHERE COD_EMPL = 1020304050"));
    m_env.view(1001);
    m_env.scriptCredentials({{password(), TButton::Enter, {}}});
    m_env.clickApprove();
    // A new viewing is needed: the decision deleted the document.
    m_env.select(1002);
    m_env.scriptCredentials({});
    m_env.clickApprove();
    QCOMPARE(m_env.errors, QStringList{kNotViewed});
    m_env.errors.clear();
    m_env.view(1002);
    m_env.clickApprove();
    m_env.view(1008);
    m_env.typeReason(QStringLiteral("Sin soporte."));
    m_env.clickReject();

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(m_env.credentialShows, 1);
    QCOMPARE(stateOf(1001), QStringLiteral("A"));
    QCOMPARE(stateOf(1002), QStringLiteral("A"));
    QCOMPARE(stateOf(1008), QStringLiteral("R"));
    const QList<QJsonObject> filings = m_env.serviceRequests(QStringLiteral("integracion"));
    QCOMPARE(filings.size(), 2);
    for (const QJsonObject &filing : filings) {
        QVERIFY(filing.value(u"ClaveRecibida").toBool());
        QCOMPARE(filing.value(u"HayError").toInt(), 0);
        QCOMPARE(filing.value(u"Usuario").toString(), windowsUser());
    }
    QCOMPARE(m_env.mails().size(), 2);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("borrar")).size(), 3);
}

// A click on either decision button that reaches the form while a decision
// runs (from inside its confirmation, its credential dialog or its progress
// window) does nothing: one confirmation, one decision, one set of rows, one
// notice, one filing.
void tst_Decisiones::secondClickWhileDeciding_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("paso");
    QTest::addColumn<QString>("segundo");

    QTest::newRow("aprobar, en la confirmación, Aprobar") << "A" << "confirmación" << "Aprobar";
    QTest::newRow("aprobar, en las credenciales, Rechazar") << "A" << "credenciales" << "Rechazar";
    QTest::newRow("aprobar, en el progreso, Aprobar") << "A" << "progreso" << "Aprobar";
    QTest::newRow("rechazar, en la confirmación, Rechazar") << "R" << "confirmación" << "Rechazar";
    QTest::newRow("rechazar, en el progreso, Aprobar") << "R" << "progreso" << "Aprobar";
}

void tst_Decisiones::secondClickWhileDeciding()
{
    QFETCH(QString, accion);
    QFETCH(QString, paso);
    QFETCH(QString, segundo);
    const bool approve = accion == u"A";

    m_env.setUp();
    m_env.view(1001);
    const int empl = employee();
    // With a reason typed, a second rejection would go through as well.
    m_env.typeReason(QStringLiteral("Documento ilegible."));
    int seconds = 0;
    const auto secondClick = [&] {
        ++seconds;
        QTest::mouseClick(segundo == u"Aprobar" ? FrmZelvano->BitBtnAprobar : FrmZelvano->BitBtnRechazar,
                          Qt::LeftButton);
    };
    if (paso == u"confirmación") {
        m_env.duringNextConfirmation(secondClick);
    } else if (paso == u"credenciales") {
        m_env.duringNextCredentials(secondClick);
    } else {
        // The first call to the server while the progress window shows, with
        // the buttons still enabled.
        m_env.formServer().setFailureInjector([&](const QString &, const QString &) {
            if (seconds == 0 && m_env.progressWindows() > 0)
                secondClick();
        });
    }
    m_env.scriptCredentials(accepted());
    if (approve)
        m_env.clickApprove();
    else
        m_env.clickReject();

    QCOMPARE(seconds, 1);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(m_env.messages.isEmpty(), qPrintable(m_env.messages.join(u'\n')));
    QCOMPARE(m_env.confirmations, QStringList{approve ? kApprove : kReject});
    QCOMPARE(m_env.credentialShows, approve ? 1 : 0);
    QCOMPARE(text(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(stateOf(1001), accion);
    QCOMPARE(count(QStringLiteral("SELECT NRO_CONS FROM NM_RETCE WHERE COD_EMPR = 1 AND CAS_CONT = 1001")),
             approve ? 1 : 0);
    QCOMPARE(count(QStringLiteral("SELECT RMT_CONT FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = 1001 AND RMT_CONT > 1")),
             1);
    QCOMPARE(m_env.mails().size(), 1);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), approve ? 1 : 0);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("borrar")).size(), 1);
    QVERIFY(!m_env.uploaded(empl, 1001));
    QVERIFY(!FrmZelvano->BitBtnAprobar->isEnabled() && !FrmZelvano->BitBtnRechazar->isEnabled());
}

// A wrong password is reported in the dialog's words and the dialog stays
// open; the right one then goes through.
void tst_Decisiones::wrongPassword()
{
    m_env.setUp();
    m_env.view(1001);
    m_env.scriptCredentials({{QStringLiteral("equivocada"), TButton::Accept, {}}, {password(), TButton::Accept, {}}});
    m_env.clickApprove();

    QCOMPARE(m_env.credentialShows, 1);
    QCOMPARE(m_env.errors.size(), 1);
    QCOMPARE(m_env.errors[0], QStringLiteral("Error de inicio de Sesión \r\nAuthentication failure\rPor favor verifique..."));
    QCOMPARE(text(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), 1);
    QCOMPARE(stateOf(1001), QStringLiteral("A"));
}

// A user without a Windows user name may reject: the request parameters
// carry an empty Usuario and Clave, and nothing asks for credentials.
void tst_Decisiones::withoutWindowsUserRejects()
{
    m_env.setUp(QStringLiteral("LMARTINE"));
    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = 'sofia.baez@correo.example' WHERE COD_EMPL = 1098765432"));
    m_env.view(1007);
    const int empl = employee();
    m_env.typeReason(QStringLiteral("La promesa de compraventa no está firmada."));
    m_env.clickReject();

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(m_env.credentialShows, 0);
    QCOMPARE(text(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(stateOf(1007), QStringLiteral("R"));
    const QList<QJsonObject> mails = m_env.mails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].value(u"rcpt_tos").toVariant().toStringList(),
             (QStringList{QStringLiteral("sofia.baez@correo.example"), QStringLiteral("lucia.martinez@velbor.example")}));
    const QList<QJsonObject> deletions = m_env.serviceRequests(QStringLiteral("borrar"));
    QCOMPARE(deletions.size(), 1);
    QCOMPARE(deletions[0].value(u"Codigo").toInt(), 700);
    QCOMPARE(deletions[0].value(u"Registro").toInt(), 1007);
    QVERIFY(!m_env.uploaded(empl, 1007));
}

// The service no longer holds the request's document (no upload left to
// file against): the approver reads so and nothing is recorded, filed or logged.
void tst_Decisiones::filingRefused()
{
    m_env.setUp();
    m_env.view(1001);
    const int empl = employee();
    QVERIFY(QFile::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));
    QDir(qEnvironmentVariable("ZELVANO_DOCSERVICE_STORE") + QStringLiteral("/1/%1/1001").arg(empl)).removeRecursively();
    m_env.scriptCredentials(accepted());
    m_env.clickApprove();

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(m_env.messages.size(), 1);
    QVERIFY2(m_env.messages[0].startsWith(QStringLiteral("Operación Fallida..:No hay documento cargado para ")),
             qPrintable(m_env.messages[0]));
    QCOMPARE(stateOf(1001), QStringLiteral("P"));
    QVERIFY(m_env.mailLog().isNull());
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), 0);
    QVERIFY(QFile::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));
    QCOMPARE(m_env.progressWindows(), 0);
}

// Without the log's folder the decision ends with the I/O error, shown by
// the host, before anything is recorded or filed; the progress window goes too.
void tst_Decisiones::mailLogCannotBeCreated_data()
{
    QTest::addColumn<QString>("accion");
    QTest::newRow("aprobada") << "A";
    QTest::newRow("rechazada") << "R";
}

void tst_Decisiones::mailLogCannotBeCreated()
{
    QFETCH(QString, accion);
    m_env.setUp();
    m_env.view(1001);
    const int empl = employee();
    QVERIFY(QDir(QFileInfo(m_env.mailLogPath()).path()).removeRecursively());
    m_env.decide(accion == u"A", QStringLiteral("Sin soporte."));

    QCOMPARE(m_env.errors.size(), 1);
    QVERIFY2(m_env.errors[0].startsWith(QStringLiteral("No se pudo crear el archivo C:\\Velbor\\Vevi\\nm\\wrk\\MailLog.txt")),
             qPrintable(m_env.errors[0]));
    QCOMPARE(m_env.progressWindows(), 0);
    QCOMPARE(stateOf(1001), QStringLiteral("P"));
    QVERIFY(m_env.uploaded(empl, 1001));
    QVERIFY(m_env.integrated(empl, 1001).isEmpty());
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), 0);
    QVERIFY(QFile::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));
    QVERIFY(m_env.mails().isEmpty());
}

// The progress window of every decision that reaches its processing: shown
// before the decision is recorded, with the message, the employee and a
// full bar while the steps run; on a failure the failure's message; hidden
// and freed before the mail log is shown, on every way out.
void tst_Decisiones::progressWindow_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<int>("caso");
    QTest::addColumn<QStringList>("falla");
    QTest::addColumn<QStringList>("timeline");

    const QString jose = QStringLiteral("Enviando correo... | 1032456789 - José Luis Muñoz Rincón | 1/1 | ");
    const QString angela = QStringLiteral("Enviando correo... | 1020304050 - Ángela María Castaño Peñaloza | 1/1 | ");
    const QString freed = QStringLiteral("freed after 1 shell calls");
    QTest::newRow("aprobada") << "A" << 1001 << QStringList()
                              << QStringList{"shown", "recording: " + jose, "composing: " + jose, "hidden: " + jose, freed};
    QTest::newRow("rechazada") << "R" << 1001 << QStringList()
                               << QStringList{"shown", "recording: " + jose, "composing: " + jose, "hidden: " + jose, freed};
    QTest::newRow("falla Procesar (A)")
        << "A" << 1001 << QStringList{"Invoke", "EjecutarSQL INSERT INTO WF_NHTAR"}
        << QStringList{"shown", "recording: " + jose, "hidden: " + jose + kServerFailure, freed};
    QTest::newRow("falla ArmarCorreo (R)")
        << "R" << 1001 << QStringList{"GetRecords", "DtsPGnInfno"}
        << QStringList{"shown", "recording: " + jose, "composing: " + jose, "hidden: " + jose + kServerFailure, freed};
    QTest::newRow("falla envío (R)")
        << "R" << 1002 << QStringList()
        << QStringList{"shown", "recording: " + angela, "composing: " + angela,
                       "hidden: " + angela + invalidAddress(QStringLiteral("1020304050")), freed};
}

void tst_Decisiones::progressWindow()
{
    QFETCH(QString, accion);
    QFETCH(int, caso);
    QFETCH(QStringList, falla);
    QFETCH(QStringList, timeline);

    m_env.setUp();
    m_env.view(caso);
    QCOMPARE(m_env.shellFiles.size(), 1);
    TProgressWatch watch(m_env, {{QStringLiteral("EjecutarSQL INSERT INTO WF_NHTAR"), QStringLiteral("recording")},
                                 {QStringLiteral("DtsPGnInfno"), QStringLiteral("composing")}});
    if (!falla.isEmpty())
        watch.failAt(falla[0], falla[1], kServerFailure);
    if (accion == u"A") {
        m_env.scriptCredentials(accepted());
        m_env.clickApprove();
    } else {
        m_env.typeReason(QStringLiteral("Soporte ilegible."));
        m_env.clickReject();
    }

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(watch.timeline, timeline);
    QCOMPARE(m_env.shellFiles, (QStringList{m_env.localDocument(QStringLiteral("soporte.pdf")), m_env.mailLogPath()}));
    QCOMPARE(m_env.progressWindows(), 0);
}

// The document-service address of a decision is the one its request's
// viewing chose, even when the web-service settings have changed since (here
// to a port where nothing listens): the filing and the deletion reach the
// service that gave the document. A new viewing follows the settings.
void tst_Decisiones::addressOfLastViewing_data()
{
    QTest::addColumn<QString>("accion");
    QTest::newRow("aprobada") << "A";
    QTest::newRow("rechazada") << "R";
}

void tst_Decisiones::addressOfLastViewing()
{
    QFETCH(QString, accion);
    m_env.setUp();
    m_env.view(1001);
    const int empl = employee();
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString elsewhere = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    m_env.exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = 1"), {elsewhere});
    DtmZelvano->QryGnWebse->Close();
    DtmZelvano->QryGnWebse->Open();
    QCOMPARE(DtmZelvano->QryGnWebseWES_URLU->AsString(), elsewhere);

    if (accion == u"A") {
        m_env.scriptCredentials(accepted());
        m_env.clickApprove();
    } else {
        m_env.typeReason(QStringLiteral("Soporte ilegible."));
        m_env.clickReject();
    }
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(stateOf(1001), accion);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), accion == u"A" ? 1 : 0);
    QCOMPARE(m_env.serviceRequests(QStringLiteral("borrar")).size(), 1);
    QVERIFY(!m_env.uploaded(empl, 1001));
    if (accion == u"A")
        QCOMPARE(m_env.integrated(empl, 1001), E2EFixture::documentBytes(1001));

    // The next viewing asks the address the settings now give.
    const int requests = int(m_env.serviceRequests().size());
    m_env.view(1002);
    QCOMPARE(m_env.errors.size(), 1);
    QCOMPARE(m_env.serviceRequests().size(), requests);
}

// A mail server that accepts the connection and never answers: with a short
// TIMEOUT in Textos.ini the rejection ends with the reason in the mail log,
// the decision stays recorded, and the form takes the next decision, whose
// notice goes out once Textos.ini names a server that answers.
void tst_Decisiones::silentMailServer()
{
    m_env.setUp();
    QTcpServer silent;   // the system accepts; nothing here ever reads or writes
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    m_env.writeTextos(QString::number(silent.serverPort()), QStringLiteral("TIMEOUT=1\r\n"));
    m_env.view(1001);
    m_env.typeReason(QStringLiteral("Documento ilegible."));
    m_env.clickReject();
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(m_env.progressWindows(), 0);
    QCOMPARE(text(m_env.mailLog()),
             QStringLiteral("Error Procesando (R)\r\nArmando Correo (R)\r\nEnviando Correo (R): "
                            "Error Conectando al SMTP :\rEl servidor SMTP no respondió en 1 s.\r\n"));
    QCOMPARE(stateOf(1001), QStringLiteral("R"));
    QVERIFY(m_env.mails().isEmpty());

    m_env.writeTextos();
    m_env.exec(QStringLiteral("UPDATE BI_EMPLE SET BOX_MAIL = 'angela.castano@correo.example' WHERE COD_EMPL = 1020304050"));
    m_env.view(1002);
    m_env.typeReason(QStringLiteral("Falta la cotización."));
    m_env.clickReject();
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(text(m_env.mailLog()), QStringLiteral("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(stateOf(1002), QStringLiteral("R"));
    QCOMPARE(m_env.mails().size(), 1);
}

QTEST_MAIN(tst_Decisiones)
#include "tst_Decisiones.moc"
