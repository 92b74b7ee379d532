// What the approver sees when the files and the document service around a
// viewing and a decision fail, end to end through the approval form with
// the real application server, document service, SMTP server and PAM; and
// what is left afterwards in the database, the service and the local
// folders. The faults are real: links and folders planted under the names
// the module writes, a folder removed, a tmpfs mounted over a folder (full,
// or read-only), a port that accepts connections and never answers, a
// document service process stopped or killed while the decision is being
// recorded, a document above the configured size, the request changed by
// another session.

#include "E2EFixture.h"

#include "DZelvano.h"
#include "MountedFolder.h"
#include "PamProgram.h"
#include "SClientDataSet.h"
#include "TDocumentKey.h"
#include "TDocumentStore.h"
#include "TField.h"
#include "TZelvanoServer.h"
#include "UZelvano.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TCredentialStep = E2EFixture::TCredentialStep;

const QString kNotViewed = QStringLiteral("No ha Visualizado el archivo Por Favor Verifique...");
const QString kMailLog = QStringLiteral("C:\\Velbor\\Vevi\\nm\\wrk\\MailLog.txt");
const QString kSent = QStringLiteral("Correo Enviado Exitosamente");

QList<TCredentialStep> accepted()
{
    return {{qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD"), E2EFixture::TButton::Accept, {}}};
}

// A message of the table with the local file (%1), the service's address (%2)
// and the request's employee (%3) put in.
QString placed(QString message, const QString &local, const QString &url = QString(), int employee = 0)
{
    return message.replace(QStringLiteral("%1"), local)
        .replace(QStringLiteral("%2"), url)
        .replace(QStringLiteral("%3"), QString::number(employee));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loopback port that accepts connections (the system completes them) and
// never answers; or, not listening, one that refuses them.
class TPort
{
public:
    explicit TPort(bool listening)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) == 0
            && (!listening || ::listen(m_socket, 8) == 0)
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_url = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
    }
    ~TPort() { ::close(m_socket); }
    QString Url() const { return m_url; }

private:
    int m_socket = -1;
    QString m_url;
};

// A document service of this test's own on the run's store, which can be
// stopped in its tracks (SIGSTOP): it keeps accepting connections and
// answers none. It is killed, never resumed, so that no request it queued
// is carried out after the test has looked.
class TOwnService
{
public:
    TOwnService()
    {
        const QString ready = m_folder.filePath(QStringLiteral("url"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunUnderPamWrapper(m_process);
        m_process.start(qEnvironmentVariable("ZELVANO_DOCSERVICE_PROGRAM"),
                        {QStringLiteral("serve"), QStringLiteral("--store"), qEnvironmentVariable("ZELVANO_DOCSERVICE_STORE"),
                         QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ready-file"), ready,
                         QStringLiteral("--request-log"), m_folder.filePath(QStringLiteral("peticiones.jsonl")),
                         QStringLiteral("--filers"), qEnvironmentVariable("ZELVANO_TEST_WINDOWS_USER")});
        if (QTest::qWaitFor([&] { return QFileInfo(ready).size() > 0; }, 10000))
            m_url = QString::fromUtf8(readAll(ready)).trimmed();
    }
    ~TOwnService() { Kill(); }
    QString Url() const { return m_url; }
    void Stop() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void Kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_url;
};

} // namespace

class tst_FallasArchivos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void cleanup();

    void viewing_data();
    void viewing();
    void deciding_data();
    void deciding();
    void rejectedAfterFailedApproval_data();
    void rejectedAfterFailedApproval();

private:
    QString drive() const { return QFileInfo(m_env.integrationFolder()).path(); }
    QString outside() const { return drive() + QStringLiteral("/fuera/secreto.txt"); }
    void plantOutside();
    void plant(const QString &how, const QString &path);
    // A tmpfs over folder; false (the test skips) where mounting is not allowed.
    bool mount(const QString &folder, MountedFolder::Kind kind);
    void addDocumentSettings(const QString &lines);
    void useServiceAt(const QString &url);
    // Another approver's session changes the request after this form read it.
    void changeInAnotherSession(int caseNumber);
    // Runs action once, at the first call to the application server while
    // the progress window shows: as the decision starts being recorded.
    void atRecording(std::function<void()> action);
    QString stateOf(int caseNumber);
    int rowsOf(const QString &table, int caseNumber);

    E2EFixture m_env;
    std::unique_ptr<MountedFolder> m_mount;
    QString m_skip;
};

void tst_FallasArchivos::cleanup()
{
    m_mount.reset();
    m_env.tearDown();
}

void tst_FallasArchivos::plantOutside()
{
    QVERIFY(QDir().mkpath(drive() + QStringLiteral("/fuera/carpeta")));
    QFile file(outside());
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("intacto") == 7);
}

void tst_FallasArchivos::plant(const QString &how, const QString &path)
{
    QFile::remove(path);
    const QString target = how == u"enlace a un archivo"   ? outside()
                           : how == u"enlace a una carpeta" ? drive() + QStringLiteral("/fuera/carpeta")
                                                             : drive() + QStringLiteral("/fuera/nuevo.txt");
    if (how == u"carpeta")
        QVERIFY(QDir().mkpath(path + QStringLiteral("/dentro")));
    else
        QVERIFY(QFile::link(target, path));
}

bool tst_FallasArchivos::mount(const QString &folder, MountedFolder::Kind kind)
{
    m_mount = MountedFolder::Mount(folder, kind, m_skip);
    return m_mount != nullptr;
}

void tst_FallasArchivos::addDocumentSettings(const QString &lines)
{
    QFile ini(drive() + QStringLiteral("/Velbor/Version/Textos.ini"));
    QVERIFY(ini.open(QIODevice::Append));
    // The file ends in the DOCUMENTOS section that holds the service account.
    ini.write(lines.toUtf8());
}

// The address the form took from the web-service settings when it was made.
void tst_FallasArchivos::useServiceAt(const QString &url)
{
    m_env.exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = 1"), {url});
    DtmZelvano->QryGnWebse->Close();
    DtmZelvano->QryGnWebse->Open();
}

// The fixture's own connection is a session apart from the form's.
void tst_FallasArchivos::changeInAnotherSession(int caseNumber)
{
    m_env.exec(QStringLiteral("UPDATE NM_TERET SET ACT_USUA = 'LMARTINE' WHERE COD_EMPR = 1 AND CAS_CONT = :C"), {caseNumber});
}

void tst_FallasArchivos::atRecording(std::function<void()> action)
{
    auto fired = std::make_shared<bool>(false);
    m_env.formServer().setFailureInjector([this, action, fired](const QString &, const QString &) {
        if (!*fired && m_env.progressWindows() > 0) {
            *fired = true;
            action();
        }
    });
}

QString tst_FallasArchivos::stateOf(int caseNumber)
{
    return m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(caseNumber))
        .value(QStringLiteral("EST_SOLI"))
        .toString();
}

int tst_FallasArchivos::rowsOf(const QString &table, int caseNumber)
{
    const QString extra = table == u"WF_NHTAR" ? QStringLiteral(" AND RMT_CONT > 1") : QString();
    return m_env.rows(QStringLiteral("SELECT CAS_CONT FROM %1 WHERE COD_EMPR = 1 AND CAS_CONT = %2%3").arg(table).arg(caseNumber).arg(extra))
        .size();
}

// Viewing request 1001 with a fault in the download folder or the service.
// Where the viewing fails, the approver reads the cause, no file is left as
// if viewed, and an approval is refused for want of a viewing; where the
// planted entry can be replaced, the document is stored and opened.
void tst_FallasArchivos::viewing_data()
{
    QTest::addColumn<QString>("falla");
    QTest::addColumn<QString>("mensaje"); // %1: the local file, %2: the service's address; empty: viewed
    QTest::newRow("enlace a un archivo fuera") << "enlace a un archivo" << "";
    QTest::newRow("enlace a una carpeta fuera") << "enlace a una carpeta" << "";
    QTest::newRow("enlace roto") << "enlace roto" << "";
    QTest::newRow("carpeta bajo el nombre") << "carpeta" << "No se pudo escribir el archivo %1: ya hay una carpeta con ese nombre.";
    QTest::newRow("carpeta llena") << "llena" << "No se pudo escribir el archivo %1: el disco está lleno.";
    QTest::newRow("carpeta de solo lectura") << "solo lectura" << "No se pudo escribir el archivo %1: la unidad es de solo lectura.";
    QTest::newRow("servicio que no responde")
        << "sin respuesta" << "No se pudo comunicar con el servicio de documentos %2: no respondió en 1 segundos o cortó la conexión";
    QTest::newRow("servicio detenido")
        << "apagado" << "No se pudo comunicar con el servicio de documentos %2: no se pudo conectar";
    QTest::newRow("documento más grande que el límite")
        << "grande" << "El documento supera el tamaño máximo de 1 KB (TAMANOMAXIMO de la sección DOCUMENTOS de "
                       "C:\\VELBOR\\Version\\Textos.ini); no se guardó.";
}

void tst_FallasArchivos::viewing()
{
    QFETCH(QString, falla);
    QFETCH(QString, mensaje);
    m_env.setUp();
    plantOutside();
    const QString local = m_env.localDocument(QStringLiteral("soporte.pdf"));
    TPort silent(falla != u"apagado");
    if (falla.startsWith(u"enlace") || falla == u"carpeta")
        plant(falla, local);
    if (falla == u"llena" && mount(m_env.integrationFolder(), MountedFolder::Kind::Writable))
        m_mount->Fill();
    if (falla == u"solo lectura")
        mount(m_env.integrationFolder(), MountedFolder::Kind::ReadOnly);
    if ((falla == u"llena" || falla == u"solo lectura") && !m_mount)
        QSKIP(qPrintable(m_skip));
    if (falla == u"sin respuesta" || falla == u"apagado") {
        addDocumentSettings(QStringLiteral("TIEMPORESPUESTA=1\r\n"));
        useServiceAt(silent.Url());
    }
    if (falla == u"grande")
        addDocumentSettings(QStringLiteral("TAMANOMAXIMO=1\r\n"));
    m_env.select(1001);
    const int empl = DtmZelvano->QryNmTeretCOD_EMPL->AsInteger();
    if (falla == u"grande") {
        TDocumentStore(qEnvironmentVariable("ZELVANO_DOCSERVICE_STORE"), qEnvironmentVariable("ZELVANO_DOCSERVICE_INTEGRATION"))
            .PutUpload(TDocumentKey{1, empl, 1001, QStringLiteral("VNmRetce")}, QStringLiteral("soporte.pdf"),
                       QByteArray(1025, 'g'));
    }
    m_env.view(1001, QStringLiteral("soporte.pdf"), falla != u"grande");

    QVERIFY(m_env.messages.isEmpty());
    // Nothing outside the folder changed.
    QCOMPARE(readAll(outside()), QByteArray("intacto"));
    QVERIFY(QDir(drive() + QStringLiteral("/fuera/carpeta")).isEmpty());
    QVERIFY(!QFileInfo::exists(drive() + QStringLiteral("/fuera/nuevo.txt")));
    QVERIFY(m_env.uploaded(empl, 1001));
    if (mensaje.isEmpty()) {
        QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
        QVERIFY(QFileInfo(local).isFile() && !QFileInfo(local).isSymLink());
        QCOMPARE(readAll(local), E2EFixture::documentBytes(1001));
        QCOMPARE(m_env.shellFiles, QStringList{local});
        return;
    }
    QCOMPARE(m_env.errors, QStringList{placed(mensaje, local, silent.Url())});
    QVERIFY(m_env.shellFiles.isEmpty());
    QVERIFY(!QFileInfo(local).isFile());
    QCOMPARE(QDir(m_env.integrationFolder()).entryList(QDir::Files | QDir::Hidden),
             falla == u"llena" ? QStringList{QStringLiteral("relleno")} : QStringList());

    m_env.errors.clear();
    m_env.scriptCredentials(accepted());
    m_env.clickApprove();
    QCOMPARE(m_env.errors, QStringList{kNotViewed});
    QCOMPARE(stateOf(1001), QStringLiteral("P"));
    QCOMPARE(m_env.serviceRequests(QStringLiteral("integracion")).size(), 0);
    QVERIFY(m_env.mailLog().isNull());

    // The form answers again at once: with the service back, the viewing works.
    if (falla == u"sin respuesta" || falla == u"apagado") {
        m_env.errors.clear();
        useServiceAt(QString::fromUtf8(readAll(qEnvironmentVariable("ZELVANO_DOCSERVICE_URL_FILE"))).trimmed());
        m_env.view(1001);
        QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
        QCOMPARE(readAll(local), E2EFixture::documentBytes(1001));
    }
}

// Deciding with a fault in the download folder, the mail log's folder, the
// request's row or the document service: the message, the decision's rows,
// the mails, the document in the service (uploaded, filed) and the local
// file afterwards. An approval files its document only once it is
// recorded: a request left pending never has a filing.
void tst_FallasArchivos::deciding_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QString>("falla");
    QTest::addColumn<QString>("mensaje");   // %1: the local file, %2: the service; empty: no error
    QTest::addColumn<QString>("aviso");     // a plain message box, as mensaje; empty: none
    QTest::addColumn<bool>("registrada");
    QTest::addColumn<bool>("archivada");    // filed in the service
    QTest::addColumn<bool>("subida");       // the upload still in the service
    QTest::addColumn<bool>("local");        // the downloaded file still there
    QTest::addColumn<QString>("log");       // the mail log's content; "-": none

    const QString ok = kSent + QStringLiteral("\r\n");
    const QString noAnswer = QStringLiteral("No se pudo comunicar con el servicio de documentos %2: "
                                                "no respondió en 1 segundos o cortó la conexión");
    const QString notIntegrated = QStringLiteral("\rLa solicitud quedó aprobada, pero su documento no se integró: "
                                               "sigue en %1 y no se borró del servicio de documentos.");
    const QString logSoloLectura = "No se pudo crear el archivo " + kMailLog + ": la unidad es de solo lectura.";
    const QString logSinCarpeta = "No se pudo crear el archivo " + kMailLog + ": no existe la carpeta o el archivo.";
    const QString modified = QStringLiteral("El registro fue modificado o eliminado por otro usuario.\r\n");
    QTest::newRow("documento anterior bajo el mismo nombre, carpeta llena (A)")
        << "A" << "anterior" << kNotViewed << "" << false << false << true << true << "-";
    QTest::newRow("enlace plantado tras la visualización (A)")
        << "A" << "enlace al documento" << "No se pudo leer el archivo %1: es un enlace simbólico, que no se sigue."
        << "" << false << false << true << true << "-";
    QTest::newRow("enlace en lugar del registro (R)")
        << "R" << "enlace al registro" << "" << "" << true << false << false << false << ok;
    QTest::newRow("carpeta del registro de solo lectura (R)")
        << "R" << "registro solo lectura" << logSoloLectura << "" << false << false << true << true << "-";
    // Nothing recorded, so nothing filed either (it was filed while filing came before recording).
    QTest::newRow("carpeta del registro de solo lectura (A)")
        << "A" << "registro solo lectura" << logSoloLectura << "" << false << false << true << true << "-";
    QTest::newRow("carpeta del registro borrada (A)")
        << "A" << "registro borrado" << logSinCarpeta << "" << false << false << true << true << "-";
    QTest::newRow("carpeta del registro llena (A)")
        << "A" << "registro lleno"
        << "No se pudo escribir el archivo " + kMailLog + ": el disco está lleno.\rNo quedó registrado: " + kSent
        << "" << true << true << true << true << "";
    QTest::newRow("solicitud modificada en otra sesión (A)")
        << "A" << "otra sesión" << "" << "" << false << false << true << true << "Error Procesando (A): " + modified;
    QTest::newRow("solicitud modificada en otra sesión (R)")
        << "R" << "otra sesión" << "" << "" << false << false << true << true << "Error Procesando (R): " + modified;
    QTest::newRow("servicio sin respuesta al aprobar (A)")
        << "A" << "servicio detenido" << noAnswer << "" << false << false << true << true << "-";
    // The service is gone once the approval is being recorded: the approval
    // stays, the approver reads that its document was not filed and where it is.
    QTest::newRow("servicio terminado al registrar (A)")
        << "A" << "servicio terminado al registrar" << ""
        << "No se pudo comunicar con el servicio de documentos %2: no se pudo conectar" + notIntegrated << true << false
        << true << true << ok;
    QTest::newRow("documento retirado del servicio al registrar (A)")
        << "A" << "subida retirada al registrar" << ""
        << "Operación Fallida..:No hay documento cargado para empresa 1, empleado %3, caso 1001 (VNmRetce)." + notIntegrated
        << true << false << false << true << ok;
    // The decision stands; the approver reads that the service kept the document.
    QTest::newRow("servicio sin respuesta al borrar (R)")
        << "R" << "servicio detenido" << noAnswer + "\rLa decisión quedó registrada, pero no se pudo borrar su "
                                                        "documento del servicio de documentos."
        << "" << true << false << true << false << ok;
}

void tst_FallasArchivos::deciding()
{
    QFETCH(QString, accion);
    QFETCH(QString, falla);
    QFETCH(QString, mensaje);
    QFETCH(QString, aviso);
    QFETCH(bool, registrada);
    QFETCH(bool, archivada);
    QFETCH(bool, subida);
    QFETCH(bool, local);
    QFETCH(QString, log);
    const bool approve = accion == u"A";
    const int caseNumber = falla == u"anterior" ? 1002 : 1001;
    m_env.setUp();
    const QString logFolder = QFileInfo(m_env.mailLogPath()).path();
    plantOutside();
    const QString document = m_env.localDocument(QStringLiteral("soporte.pdf"));
    std::unique_ptr<TOwnService> service;
    if (falla.startsWith(u"servicio")) {
        service = std::make_unique<TOwnService>();
        QVERIFY(!service->Url().isEmpty());
        addDocumentSettings(QStringLiteral("TIEMPORESPUESTA=1\r\n"));
        useServiceAt(service->Url());
    }
    if (falla == u"anterior") {
        // 1001's document stays under the name that 1002's cannot be written to.
        if (!mount(m_env.integrationFolder(), MountedFolder::Kind::Writable))
            QSKIP(qPrintable(m_skip));
        m_env.view(1001);
        m_mount->Fill();
        m_env.view(caseNumber);
        QCOMPARE(m_env.errors, QStringList{QStringLiteral("No se pudo escribir el archivo %1: el disco está lleno.").arg(document)});
        m_env.errors.clear();
    } else {
        m_env.view(caseNumber);
        QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    }
    const int empl = DtmZelvano->QryNmTeretCOD_EMPL->AsInteger();
    if (falla == u"enlace al documento")
        plant(QStringLiteral("enlace a un archivo"), document);
    if (falla == u"enlace al registro")
        plant(QStringLiteral("enlace a un archivo"), m_env.mailLogPath());
    if (falla == u"registro solo lectura" && !mount(logFolder, MountedFolder::Kind::ReadOnly))
        QSKIP(qPrintable(m_skip));
    if (falla == u"registro borrado")
        QVERIFY(QDir(logFolder).removeRecursively());
    if (falla == u"registro lleno") {
        if (!mount(logFolder, MountedFolder::Kind::Writable))
            QSKIP(qPrintable(m_skip));
        m_mount->Fill();
    }
    if (falla == u"otra sesión")
        changeInAnotherSession(caseNumber);
    if (falla == u"servicio detenido")
        service->Stop();
    if (falla.endsWith(u"al registrar"))
        atRecording([&] {
            if (service)
                service->Kill();
            else
                QVERIFY(TDocumentStore(qEnvironmentVariable("ZELVANO_DOCSERVICE_STORE"),
                                       qEnvironmentVariable("ZELVANO_DOCSERVICE_INTEGRATION"))
                            .RemoveUpload(TDocumentKey{1, empl, caseNumber, QStringLiteral("VNmRetce")}));
        });

    m_env.decide(approve, QStringLiteral("Soporte ilegible."));
    const QString url = service ? service->Url() : QString();
    service.reset();

    QCOMPARE(m_env.errors, mensaje.isEmpty() ? QStringList() : QStringList{placed(mensaje, document, url)});
    QCOMPARE(m_env.messages, aviso.isEmpty() ? QStringList() : QStringList{placed(aviso, document, url, empl)});
    QCOMPARE(m_env.progressWindows(), 0);
    // The database and the notice.
    QCOMPARE(stateOf(caseNumber), registrada ? accion : QStringLiteral("P"));
    QCOMPARE(rowsOf(QStringLiteral("NM_RETCE"), caseNumber), registrada && approve ? 1 : 0);
    QCOMPARE(rowsOf(QStringLiteral("WF_NHTAR"), caseNumber), registrada ? 1 : 0);
    QCOMPARE(m_env.mails().size(), registrada ? 1 : 0);
    // The document service and the local folder.
    QCOMPARE(m_env.integrated(empl, caseNumber), archivada ? E2EFixture::documentBytes(caseNumber) : QByteArray());
    QCOMPARE(m_env.uploaded(empl, caseNumber), subida);
    QCOMPARE(QFileInfo::exists(document) || QFileInfo(document).isSymLink(), local);
    // The mail log, and nothing outside the folders changed.
    if (log == u"-")
        QVERIFY(!QFileInfo::exists(m_env.mailLogPath()));
    else
        QCOMPARE(readAll(m_env.mailLogPath()), log.toLocal8Bit());
    QVERIFY(!QFileInfo(m_env.mailLogPath()).isSymLink());
    QCOMPARE(readAll(outside()), QByteArray("intacto"));
}

// An approval that failed and left the request pending, rejected afterwards
// once the fault is gone: the request ends rejected, with no filing, and the
// document gone from the service and the local folder.
void tst_FallasArchivos::rejectedAfterFailedApproval_data()
{
    QTest::addColumn<QString>("falla");
    QTest::newRow("solicitud modificada en otra sesión") << "otra sesión";
    QTest::newRow("carpeta del registro borrada") << "registro borrado";
}

void tst_FallasArchivos::rejectedAfterFailedApproval()
{
    QFETCH(QString, falla);
    m_env.setUp();
    const QString logFolder = QFileInfo(m_env.mailLogPath()).path();
    m_env.view(1001);
    const int empl = DtmZelvano->QryNmTeretCOD_EMPL->AsInteger();
    if (falla == u"otra sesión")
        changeInAnotherSession(1001);
    else
        QVERIFY(QDir(logFolder).removeRecursively());
    m_env.decide(true, QString());
    QCOMPARE(stateOf(1001), QStringLiteral("P"));
    QVERIFY(m_env.integrated(empl, 1001).isEmpty());

    // The approver reads the request again, or the folder is back.
    if (falla == u"otra sesión")
        FrmZelvano->Refresh();
    else
        QVERIFY(QDir().mkpath(logFolder));
    m_env.errors.clear();
    m_env.select(1001);
    m_env.decide(false, QStringLiteral("Soporte ilegible."));

    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(readAll(m_env.mailLogPath()), (kSent + QStringLiteral("\r\n")).toLocal8Bit());
    QCOMPARE(stateOf(1001), QStringLiteral("R"));
    QCOMPARE(rowsOf(QStringLiteral("NM_RETCE"), 1001), 0);
    QVERIFY(m_env.integrated(empl, 1001).isEmpty());
    QVERIFY(!m_env.uploaded(empl, 1001));
    QVERIFY(!QFileInfo::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));
}

QTEST_MAIN(tst_FallasArchivos)
#include "tst_FallasArchivos.moc"
