// The document client against the real document service over HTTP on
// loopback (the test's own of tests/services/DocService.cmake, its filing
// checked through PAM under pam_wrapper), against a folder tree (plain and
// Windows path form), and against a service of its own over HTTPS with a
// private certificate authority. Documents are put in place with
// "zelvano-docservice put", as the demo does. The local files' faults are
// real: links and folders planted under the document's name, and a tmpfs
// mounted over the folder, full or read-only; the slow service is a port
// that accepts connections and never answers.

#include "DocServiceAccount.h"
#include "Exception.h"
#include "MountedFolder.h"
#include "PamProgram.h"
#include "THTTPrioClientObject.h"
#include "TestCertificates.h"
#include "WinPath.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// A socket listening on a free loopback port, its service URL in url; -1 when none.
int listenOnLoopback(QString &url)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    url = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
    return listener;
}

constexpr int kCompany = 901; // kept apart from the keys other tests use on the same service
const QString kTable = QStringLiteral("VNmRetce");

// An unset variable reads as an empty string, so a missing setting shows up later as a failed
// check, such as the one on the service URL in initTestCase.
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// A file that cannot be opened and an empty one give the same empty result. The trimming drops the
// line end that may follow a URL in its file.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

class tst_THTTPrioClientObject : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void fetch_data();
    void fetch();
    void missingDocument_data();
    void missingDocument();
    void filing_data();
    void filing();
    void deletion_data();
    void deletion();
    void tableTraversalRefused_data();
    void tableTraversalRefused();

    void putReducesAndRefusesNames();
    void nameOnDiskReduced();
    void serviceRecordsPeticion();
    void oversizedRequestRefused();
    void serviceAccount_data();
    void serviceAccount();
    void credentialsNeverOverPlainHttpToRemote_data();
    void credentialsNeverOverPlainHttpToRemote();
    void addressErrors_data();
    void addressErrors();
    void https_data();
    void https();
    void localFiles();
    void plantedNames_data();
    void plantedNames();
    void folderFaults_data();
    void folderFaults();
    void silentService_data();
    void silentService();
    void documentTooLarge_data();
    void documentTooLarge();
    void cutWhileSending();

private:
    struct Route
    {
        QString key;   // what the caller passes
        QString store; // the tree behind it
    };
    Route route(const QString &name) const;
    void addRouteColumn();
    int nextCase() { return ++m_caseNumber; }
    void put(const QString &store, int caseNumber, const QString &name, const QByteArray &bytes);
    static void fill(THTTPrioClientObject &client, int caseNumber);
    static QString integrated(const QString &store, int caseNumber, const QString &name);
    // Section DOCUMENTOS of C:\VELBOR\Version\Textos.ini: the service account and lines.
    void setLimits(const QString &lines);

    QString m_url;
    QTemporaryDir m_work;
    QTemporaryDir m_folder;      // the folder route's tree
    QTemporaryDir m_drive;       // drive C: for the Windows form of it
    int m_caseNumber = int(QDateTime::currentSecsSinceEpoch() % 100000) * 100;
    QProcess m_tlsService;
};

void tst_THTTPrioClientObject::initTestCase()
{
    m_url = readText(env("ZELVANO_DOCSERVICE_URL_FILE"));
    QVERIFY2(m_url.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable("no service URL: " + m_url));
    QVERIFY(m_work.isValid() && m_folder.isValid() && m_drive.isValid());
    // The folders are created with capitals that differ from those of the "windows" route, so that
    // route also checks that the lookup ignores case.
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Documentos/Solicitudes")));
    SetDriveRoot(QLatin1Char('C'), m_drive.path());
    // Writes the service account alone. Without it, requests to the service would fail with the
    // error of the "not set" row in serviceAccount_data.
    setLimits(QString());
}

void tst_THTTPrioClientObject::cleanupTestCase()
{
    // Destroying a QProcess whose program still runs kills that program, so it is asked to end
    // first and given five seconds. The state is checked because https may not have run.
    if (m_tlsService.state() != QProcess::NotRunning) {
        m_tlsService.terminate();
        m_tlsService.waitForFinished(5000);
    }
}

tst_THTTPrioClientObject::Route tst_THTTPrioClientObject::route(const QString &name) const
{
    if (name == QLatin1String("http"))
        return {m_url, env("ZELVANO_DOCSERVICE_STORE")};
    if (name == QLatin1String("carpeta"))
        return {m_folder.path(), m_folder.path()};
    // Any name other than the two above lands here. The key has backslashes, other capitals and a
    // trailing separator, and still has to lead to the tree under the mapped drive.
    return {QStringLiteral("C:\\documentos\\SOLICITUDES\\"), m_drive.path() + QStringLiteral("/Documentos/Solicitudes")};
}

// Also adds the three rows, so a test that uses it gets its whole table from this one call. The
// values are the names that route understands.
void tst_THTTPrioClientObject::addRouteColumn()
{
    QTest::addColumn<QString>("routeName");
    QTest::newRow("service over http") << "http";
    QTest::newRow("folder") << "carpeta";
    QTest::newRow("folder, windows path") << "windows";
}

void tst_THTTPrioClientObject::put(const QString &store, int caseNumber, const QString &name, const QByteArray &bytes)
{
    const QString source = m_work.filePath(QStringLiteral("origen.bin"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QProcess tool;
    tool.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
               {QStringLiteral("put"), QStringLiteral("--store"), store, QStringLiteral("--empresa"),
                QString::number(kCompany), QStringLiteral("--empleado"), QStringLiteral("123"),
                QStringLiteral("--caso"), QString::number(caseNumber), QStringLiteral("--tabla"), kTable,
                QStringLiteral("--nombre"), name, source});
    QVERIFY(tool.waitForFinished(10000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
}

void tst_THTTPrioClientObject::fill(THTTPrioClientObject &client, int caseNumber)
{
    client.Peticion().Empresa = kCompany;
    client.Peticion().Empleado = 123;
    client.Peticion().Caso = caseNumber;
    client.Peticion().Tabla = kTable;
}

QString tst_THTTPrioClientObject::integrated(const QString &store, int caseNumber, const QString &name)
{
    return QStringLiteral("%1/integracion/%2/123/%3/%4/%5").arg(store).arg(kCompany).arg(caseNumber).arg(kTable, name);
}

void tst_THTTPrioClientObject::fetch_data()
{
    addRouteColumn();
}

void tst_THTTPrioClientObject::fetch()
{
    QFETCH(QString, routeName);
    const Route r = route(routeName);
    const int caseNumber = nextCase();
    const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(70000, '\0') + QByteArray("\xff\xfe fin");
    // The name a user's upload carried, folders and all: only its base name is kept.
    put(r.store, caseNumber, QStringLiteral("C:\\Users\\ana\\Mis documentos\\Certificado cesantías.pdf"), bytes);

    THTTPrioClientObject client;
    fill(client, caseNumber);
    QCOMPARE(client.GetFileUploadByKey(r.key), bytes);
    QCOMPARE(client.GetFileNameByKey(r.key), QStringLiteral("Certificado cesantías.pdf"));
    // A second viewing gets the same again.
    QCOMPARE(client.GetFileUploadByKey(r.key), bytes);
}

void tst_THTTPrioClientObject::missingDocument_data()
{
    addRouteColumn();
}

void tst_THTTPrioClientObject::missingDocument()
{
    QFETCH(QString, routeName);
    THTTPrioClientObject client;
    fill(client, nextCase());
    QVERIFY(client.GetFileUploadByKey(route(routeName).key).isEmpty());
    QVERIFY(client.GetFileNameByKey(route(routeName).key).isEmpty());
}

void tst_THTTPrioClientObject::filing_data()
{
    QTest::addColumn<QString>("routeName");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mensaje"); // empty: filed
    const QString user = env("ZELVANO_TEST_WINDOWS_USER");
    const QString password = env("ZELVANO_TEST_WINDOWS_PASSWORD");
    const QByteArray document("contenido del certificado");
    for (const char *name : {"http", "carpeta", "windows"}) {
        auto row = [&](const char *label) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(label))));
        };
        *row("right credentials") << name << true << user << password << document << "";
        *row("wrong password") << name << true << user << "mala" << document
                               << "Credenciales de Windows rechazadas para QUENDARIS\\jperez: Authentication failure";
        *row("user of another service") << name << true << "mgomez" << "otra-clave" << document
                                        << "Credenciales de Windows rechazadas para QUENDARIS\\mgomez: Permission denied";
        *row("no password") << name << true << user << "" << document
                            << "No se recibieron las credenciales de Windows del usuario.";
        *row("empty document") << name << true << user << password << QByteArray()
                               << "El documento a integrar está vacío.";
        *row("no upload for the request") << name << false << user << password << document
                                          << QStringLiteral("No hay documento cargado para empresa %1, empleado 123, caso %2 (VNmRetce).");
    }
    // The service files only for the accounts its settings name; its refusal is the filing's, as a logon's is.
    QTest::newRow("http: an account the service does not name for filing")
        << "http" << true << env("ZELVANO_DOCSERVICE_ACCOUNT_USER") << env("ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD")
        << document
        << QStringLiteral("La cuenta %1 no tiene permiso para integrar documentos en este servicio.")
               .arg(env("ZELVANO_DOCSERVICE_ACCOUNT_USER"));
}

void tst_THTTPrioClientObject::filing()
{
    QFETCH(QString, routeName);
    QFETCH(bool, upload);
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mensaje);
    const Route r = route(routeName);
    const int caseNumber = nextCase();
    if (upload)
        put(r.store, caseNumber, QStringLiteral("cert.pdf"), "lo que subió el empleado");

    THTTPrioClientObject client;
    fill(client, caseNumber);
    client.Peticion().Codigo = 700;
    client.Peticion().Registro = caseNumber;
    client.Peticion().Usuario = usuario;
    client.Peticion().Clave = clave;
    client.LoadInIntegrationServer(bytes, r.key);

    const QString filed = integrated(r.store, caseNumber, QStringLiteral("cert.pdf"));
    if (mensaje.isEmpty()) {
        QCOMPARE(client.Respuesta().HayError, 0);
        QFile file(filed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    } else {
        QCOMPARE(client.Respuesta().HayError, 1);
        QCOMPARE(client.Respuesta().Mensaje, mensaje.contains(QLatin1String("%1")) ? mensaje.arg(kCompany).arg(caseNumber) : mensaje);
        QVERIFY(!QFile::exists(filed));
    }
    // Filing never touches the upload.
    if (upload)
        QCOMPARE(client.GetFileNameByKey(r.key), QStringLiteral("cert.pdf"));
}

void tst_THTTPrioClientObject::deletion_data()
{
    addRouteColumn();
}

void tst_THTTPrioClientObject::deletion()
{
    QFETCH(QString, routeName);
    const Route r = route(routeName);
    const int caseNumber = nextCase();
    put(r.store, caseNumber, QStringLiteral("borrar.pdf"), "x");
    THTTPrioClientObject client;
    fill(client, caseNumber);
    client.DeleteFileByKey(r.key);
    QVERIFY(client.GetFileUploadByKey(r.key).isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("%1/%2/123/%3/VNmRetce/borrar.pdf").arg(r.store).arg(kCompany).arg(caseNumber)));
    // Nothing left to delete is no error.
    client.DeleteFileByKey(r.key);
}

void tst_THTTPrioClientObject::tableTraversalRefused_data()
{
    QTest::addColumn<QString>("routeName");
    QTest::addColumn<QString>("tabla");
    for (const char *name : {"http", "carpeta"}) {
        QTest::addRow("%s: parent folders", name) << name << "../../../etc";
        QTest::addRow("%s: absolute", name) << name << "/etc";
        QTest::addRow("%s: windows separators", name) << name << "..\\..";
        // "$" alone would match before the final line break and let it into a folder name.
        QTest::addRow("%s: final line break", name) << name << "VNmRetce\n";
        QTest::addRow("%s: final CR LF", name) << name << "VNmRetce\r\n";
    }
}

void tst_THTTPrioClientObject::tableTraversalRefused()
{
    QFETCH(QString, routeName);
    QFETCH(QString, tabla);
    const Route r = route(routeName);
    THTTPrioClientObject client;
    fill(client, nextCase());
    client.Peticion().Tabla = tabla;
    const QString refusal = QStringLiteral("Nombre de tabla no válido: \"%1\".").arg(tabla);
    try {
        client.GetFileUploadByKey(r.key);
        QFAIL("a table name with a path was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().endsWith(refusal), qPrintable(e.Message()));
    }
    try {
        client.DeleteFileByKey(r.key);
        QFAIL("a table name with a path was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().endsWith(refusal), qPrintable(e.Message()));
    }
}

void tst_THTTPrioClientObject::putReducesAndRefusesNames()
{
    const int caseNumber = nextCase();
    put(m_folder.path(), caseNumber, QStringLiteral("../../../fuera.txt"), "x");
    QVERIFY(QFile::exists(QStringLiteral("%1/%2/123/%3/VNmRetce/fuera.txt").arg(m_folder.path()).arg(kCompany).arg(caseNumber)));
    QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("fuera.txt"))));

    QProcess tool;
    tool.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
               {QStringLiteral("put"), QStringLiteral("--store"), m_folder.path(), QStringLiteral("--empresa"),
                QString::number(kCompany), QStringLiteral("--empleado"), QStringLiteral("123"),
                QStringLiteral("--caso"), QString::number(caseNumber), QStringLiteral("--tabla"), kTable,
                QStringLiteral("--nombre"), QStringLiteral(".."), env("ZELVANO_DOCSERVICE_PROGRAM")});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()).trimmed(),
             QStringLiteral("zelvano-docservice: Nombre de archivo no válido: \"..\"."));
    // The earlier document is still the request's.
    THTTPrioClientObject client;
    fill(client, caseNumber);
    QCOMPARE(client.GetFileNameByKey(m_folder.path()), QStringLiteral("fuera.txt"));
}

// A file dropped into the share by hand, with a name no upload would get.
void tst_THTTPrioClientObject::nameOnDiskReduced()
{
    const int caseNumber = nextCase();
    const QString folder = QStringLiteral("%1/%2/123/%3/VNmRetce").arg(m_folder.path()).arg(kCompany).arg(caseNumber);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/ nota\t\n.pdf "));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    THTTPrioClientObject client;
    fill(client, caseNumber);
    QCOMPARE(client.GetFileNameByKey(m_folder.path()), QStringLiteral("nota.pdf"));
    QCOMPARE(client.GetFileUploadByKey(m_folder.path()), QByteArray("x"));
}

void tst_THTTPrioClientObject::serviceRecordsPeticion()
{
    const int caseNumber = nextCase();
    put(env("ZELVANO_DOCSERVICE_STORE"), caseNumber, QStringLiteral("cert.pdf"), "x");
    THTTPrioClientObject client;
    fill(client, caseNumber);
    client.Peticion().Codigo = 700;
    client.Peticion().Registro = caseNumber;
    client.Peticion().Usuario = env("ZELVANO_TEST_WINDOWS_USER");
    client.Peticion().Clave = env("ZELVANO_TEST_WINDOWS_PASSWORD");
    client.LoadInIntegrationServer("documento", m_url);
    QCOMPARE(client.Respuesta().HayError, 0);

    QFile log(env("ZELVANO_DOCSERVICE_REQUEST_LOG"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    QVERIFY2(!content.contains(env("ZELVANO_TEST_WINDOWS_PASSWORD").toUtf8()), "the password reached the log");
    QJsonObject entry;
    for (const QByteArray &line : content.split('\n')) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (json.value(QLatin1String("Operacion")).toString() == QLatin1String("integracion")
            && json.value(QLatin1String("Caso")).toInt() == caseNumber)
            entry = json;
    }
    QVERIFY(!entry.isEmpty());
    QCOMPARE(entry.value(QLatin1String("Empresa")).toInt(), kCompany);
    QCOMPARE(entry.value(QLatin1String("Empleado")).toInt(), 123);
    QCOMPARE(entry.value(QLatin1String("Tabla")).toString(), kTable);
    QCOMPARE(entry.value(QLatin1String("Codigo")).toInt(), 700);
    QCOMPARE(entry.value(QLatin1String("Registro")).toInt(), caseNumber);
    QCOMPARE(entry.value(QLatin1String("Usuario")).toString(), env("ZELVANO_TEST_WINDOWS_USER"));
    QCOMPARE(entry.value(QLatin1String("ClaveRecibida")).toBool(), true);
    QCOMPARE(entry.value(QLatin1String("HayError")).toInt(), 0);
}

void tst_THTTPrioClientObject::oversizedRequestRefused()
{
    const int caseNumber = nextCase();
    put(env("ZELVANO_DOCSERVICE_STORE"), caseNumber, QStringLiteral("cert.pdf"), "x");
    THTTPrioClientObject client;
    fill(client, caseNumber);
    client.Peticion().Usuario = env("ZELVANO_TEST_WINDOWS_USER");
    client.Peticion().Clave = env("ZELVANO_TEST_WINDOWS_PASSWORD");
    const qint64 limit = env("ZELVANO_DOCSERVICE_MAX_BYTES").toLongLong();
    QVERIFY(limit > 0);
    try {
        client.LoadInIntegrationServer(QByteArray(limit + 1, 'x'), m_url);
        QFAIL("an oversized document was accepted");
    } catch (const Exception &e) {
        // The service answers 413 before it reads the body and closes the
        // connection, so a client still sending by then finds it cut instead.
        const QString refused = QStringLiteral("Error del servicio de documentos (HTTP 413): "
                                               "La solicitud supera el tamaño máximo de %1 bytes.").arg(limit);
        QVERIFY2(e.Message() == refused || e.Message().endsWith(QStringLiteral("o cortó la conexión")),
                 qPrintable(e.Message()));
    }
    QVERIFY(!QFile::exists(integrated(env("ZELVANO_DOCSERVICE_STORE"), caseNumber, QStringLiteral("cert.pdf"))));
    // Exactly the limit is accepted.
    client.LoadInIntegrationServer(QByteArray(limit, 'x'), m_url);
    QCOMPARE(client.Respuesta().HayError, 0);
}

// Reading goes under the service account of the file CREDENCIALES names;
// a file others may read is refused before it is read, as are one that
// holds no account and a missing setting. The service refuses a wrong one.
void tst_THTTPrioClientObject::serviceAccount_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: CREDENCIALES not set
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error"); // %1: the file; empty: read
    const QByteArray user = env("ZELVANO_DOCSERVICE_ACCOUNT_USER").toUtf8();
    const QByteArray password = env("ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD").toUtf8();
    const QString othersRead = QStringLiteral("El archivo de credenciales %1 puede ser leído por otros usuarios; "
                                              "quítele los permisos de grupo y de otros (chmod 600).");
    const QString badForm = QStringLiteral("El archivo de credenciales %1 no tiene la forma \"usuario:clave\" "
                                           "ni el usuario y la clave en dos líneas.");
    QTest::newRow("usuario:clave") << user + ':' + password + '\n' << 0600 << "";
    // Windows line ends are accepted in the two-line form, and 0400 shows that the owner needs no
    // write permission.
    QTest::newRow("two lines, CRLF") << user + "\r\n" + password + "\r\n" << 0400 << "";
    // One extra read bit is enough: 0640 adds the group's, 0604 that of the others. The contents
    // are valid in both rows, so only the mode can cause the refusal.
    QTest::newRow("readable by the group") << user + ':' + password << 0640 << othersRead;
    QTest::newRow("readable by others") << user + ':' + password << 0604 << othersRead;
    QTest::newRow("no password") << user + ":\n" << 0600 << badForm;
    QTest::newRow("no separator") << user << 0600 << badForm;
    QTest::newRow("three lines") << user + '\n' + password + "\nmas\n" << 0600 << badForm;
    // The file is well formed, so the client accepts it and the refusal comes from the service, as
    // the HTTP 401 in the text shows.
    QTest::newRow("wrong password") << user + ":otra" << 0600
                                    << "Error del servicio de documentos (HTTP 401): Credenciales de Windows "
                                       "rechazadas para QUENDARIS\\zelvano-docs: Authentication failure";
    QTest::newRow("not set") << QByteArray() << 0600
                             << "No se ha configurado la cuenta del servicio de documentos (CREDENCIALES de la "
                                "sección DOCUMENTOS de C:\\VELBOR\\Version\\Textos.ini).";
}

void tst_THTTPrioClientObject::serviceAccount()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, error);
    const int caseNumber = nextCase();
    put(env("ZELVANO_DOCSERVICE_STORE"), caseNumber, QStringLiteral("cuenta.pdf"), "con la cuenta");
    const QString account = m_work.filePath(QStringLiteral("cuenta.cred"));
    QFile::remove(account);
    QFile file(account);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(account).constData(), mode_t(mode)), 0);
    QFile ini(m_drive.filePath(QStringLiteral("VELBOR/Version/Textos.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(content.isEmpty() ? QByteArray("[DOCUMENTOS]\r\nTIEMPOCONEXION=5\r\n")
                                : QStringLiteral("[DOCUMENTOS]\r\nCREDENCIALES=%1\r\n").arg(account).toUtf8());
    ini.close();

    THTTPrioClientObject client;
    fill(client, caseNumber);
    QString message;
    QByteArray bytes;
    try {
        bytes = client.GetFileUploadByKey(m_url);
    } catch (const Exception &e) {
        message = e.Message();
    }
    setLimits(QString());
    QCOMPARE(message, error.contains(QLatin1String("%1")) ? error.arg(account) : error);
    QCOMPARE(bytes, error.isEmpty() ? QByteArray("con la cuenta") : QByteArray());
}

// Every request carries credentials, so none goes to a server off loopback
// over plain HTTP unless SINCIFRAR names that server.
void tst_THTTPrioClientObject::credentialsNeverOverPlainHttpToRemote_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("sinCifrar");
    QTest::addColumn<bool>("sent"); // false: refused before connecting
    for (const char *operation : {"archivo", "nombre", "integracion", "borrar"}) {
        QTest::addRow("%s, no setting", operation) << operation << "" << false;
        // Naming one server does not open the way for others: the refusal is the same as with no
        // setting.
        QTest::addRow("%s, another server named", operation) << operation << "otro.invalid" << false;
        // The setting is in capitals and the address is not, so the comparison has to ignore case,
        // as host names do.
        QTest::addRow("%s, this server named", operation) << operation << "DOCUMENTOS.invalid" << true;
    }
}

void tst_THTTPrioClientObject::credentialsNeverOverPlainHttpToRemote()
{
    QFETCH(QString, operation);
    QFETCH(QString, sinCifrar);
    QFETCH(bool, sent);
    // An address that cannot be reached: had anything been sent, the error
    // would be the connection's, not the refusal.
    const QString remote = QStringLiteral("http://documentos.invalid:8750/");
    setLimits(sinCifrar.isEmpty() ? QString() : QStringLiteral("SINCIFRAR=%1\r\n").arg(sinCifrar));
    THTTPrioClientObject client;
    fill(client, nextCase());
    client.Peticion().Usuario = QStringLiteral("jperez");
    client.Peticion().Clave = QStringLiteral("s3cret");
    QString message;
    try {
        if (operation == QLatin1String("archivo"))
            client.GetFileUploadByKey(remote);
        else if (operation == QLatin1String("nombre"))
            client.GetFileNameByKey(remote);
        else if (operation == QLatin1String("integracion"))
            client.LoadInIntegrationServer("x", remote);
        else
            client.DeleteFileByKey(remote);
    } catch (const Exception &e) {
        message = e.Message();
    }
    setLimits(QString());
    if (sent)
        QVERIFY2(message.startsWith(QLatin1String("No se pudo comunicar con el servicio de documentos "
                                                  "http://documentos.invalid:8750/: ")),
                 qPrintable(message));
    else
        QCOMPARE(message, QStringLiteral("Las credenciales no se envían sin cifrar a documentos.invalid: la "
                                         "dirección del servicio de documentos debe ser https://, salvo que un "
                                         "administrador nombre ese servidor en SINCIFRAR de la sección "
                                         "DOCUMENTOS de C:\\VELBOR\\Version\\Textos.ini."));
}

void tst_THTTPrioClientObject::addressErrors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message"); // the start of it
    QTest::newRow("empty") << "" << "No se ha configurado la dirección del servicio de documentos.";
    QTest::newRow("blank") << "   " << "No se ha configurado la dirección del servicio de documentos.";
    QTest::newRow("other scheme") << "ftp://127.0.0.1/" << "Dirección del servicio de documentos no válida: \"ftp://127.0.0.1/\".";
    QTest::newRow("no host") << "http:///v1" << "Dirección del servicio de documentos no válida: \"http:///v1\".";
    // Port 1 on loopback normally has no listener, so the connection is refused quickly. The
    // expected text stops before the cause, which varies.
    QTest::newRow("nothing listening") << "http://127.0.0.1:1/" << "No se pudo comunicar con el servicio de documentos http://127.0.0.1:1/: ";
    // The "@" stands for the service's own URL, whose port is known only at run time.
    QTest::newRow("wrong base path") << "@/otra/ruta/" << "Error del servicio de documentos (HTTP 404): Operación desconocida: GET /otra/ruta/v1/archivo.";
    // A key without a scheme is taken as a folder. Unlike a missing document, a missing root is an
    // error, because it points to a wrong address.
    QTest::newRow("missing folder") << "/no/existe/documentos" << "No se encuentra la carpeta de documentos /no/existe/documentos.";
}

void tst_THTTPrioClientObject::addressErrors()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    if (key.startsWith(QLatin1Char('@')))
        key = m_url + key.mid(2);
    THTTPrioClientObject client;
    fill(client, nextCase());
    try {
        client.GetFileUploadByKey(key);
        QFAIL("the address was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
    }
}

void tst_THTTPrioClientObject::https_data()
{
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error"); // part of the message; empty: succeeds
    QTest::newRow("private CA trusted") << true << "127.0.0.1" << "";
    // The certificate is the same in all rows. Here the client has not been given its authority,
    // so the chain cannot be completed.
    QTest::newRow("private CA not trusted") << false << "127.0.0.1" << ": certificado del servidor no válido (unable to get local issuer certificate)";
    QTest::newRow("name not in the certificate") << true << "localhost" << ": el certificado del servidor no es para localhost";
}

void tst_THTTPrioClientObject::https()
{
    QFETCH(bool, trustCa);
    QFETCH(QString, host);
    QFETCH(QString, error);
    const QString tls = m_work.filePath(QStringLiteral("tls"));
    const QString ready = tls + QStringLiteral("/url");
    // Started by whichever row comes first, so a single row can also be run alone. Later rows
    // reuse the process, its certificates and its document.
    if (m_tlsService.state() == QProcess::NotRunning) {
        QVERIFY(QDir().mkpath(tls + QStringLiteral("/store")));
        const QString failure = MakeTestCertificates(tls, QStringLiteral("127.0.0.1"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Case 1 can be fixed because this store belongs to this test alone. The client is filled
        // with the same number below.
        put(tls + QStringLiteral("/store"), 1, QStringLiteral("seguro.pdf"), "por TLS");
        // Sends the service's error output to the test's own, where a failed start can be read.
        m_tlsService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RunUnderPamWrapper(m_tlsService);
        // Port 0 lets the system pick a free one. The service writes the resulting URL to the
        // ready file, which is how the test learns it.
        m_tlsService.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
                           {QStringLiteral("--store"), tls + QStringLiteral("/store"), QStringLiteral("--port"),
                            QStringLiteral("0"), QStringLiteral("--tls-cert"), tls + QStringLiteral("/srv.pem"),
                            QStringLiteral("--tls-key"), tls + QStringLiteral("/srv.key"),
                            QStringLiteral("--ready-file"), ready});
        // The file's appearance is the sign that the service is up. Waiting for it replaces a
        // fixed pause and gives up after ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ready); }, 10000));
    }
    const QString url = readText(ready);
    QVERIFY(url.startsWith(QLatin1String("https://127.0.0.1:")));
    // Only the host changes and the port stays, so both names lead to the same service.
    const QString key = QString(url).replace(QLatin1String("127.0.0.1"), host);

    // The client takes the private authority from this variable. Every row sets or clears it, so
    // no row depends on the one before.
    if (trustCa)
        qputenv("ZELVANO_DOCSERVICE_CA_FILE", (tls + QStringLiteral("/ca.pem")).toLocal8Bit());
    else
        qunsetenv("ZELVANO_DOCSERVICE_CA_FILE");
    THTTPrioClientObject client;
    fill(client, 1);
    try {
        const QByteArray bytes = client.GetFileUploadByKey(key);
        QVERIFY2(error.isEmpty(), "an unverified server was accepted");
        QCOMPARE(bytes, QByteArray("por TLS"));
    } catch (const Exception &e) {
        // A row that should succeed fails here if anything is thrown. Only part of the text is
        // compared, which leaves out what precedes the colon, such as an address with its changing
        // port.
        QVERIFY2(!error.isEmpty() && e.Message().contains(error), qPrintable(e.Message()));
    }
    qunsetenv("ZELVANO_DOCSERVICE_CA_FILE");
}

void tst_THTTPrioClientObject::localFiles()
{
    THTTPrioClientObject client;
    const QString path = m_work.filePath(QStringLiteral("descargado.pdf"));
    // The length is given because the text contains a zero: 7 + 1 + 9 = 17 bytes. Without it the
    // array would end after "binario".
    const QByteArray bytes = QByteArray("binario\0con nulos", 17);
    client.ByteArrayToFile(bytes, path);
    QCOMPARE(client.FileToByteArray(path), bytes);
    client.ByteArrayToFile("otro", path); // replaced whole
    // The new content is shorter than the old, 4 bytes against 17, so a write over the old file
    // without cutting it would leave a tail and fail here.
    QCOMPARE(client.FileToByteArray(path), QByteArray("otro"));

    const QString missingFolder = m_work.filePath(QStringLiteral("no-existe/descargado.pdf"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, client.ByteArrayToFile(bytes, missingFolder));
    // The client does not create missing folders: a wrong path has to surface as an error.
    QVERIFY(!QDir(m_work.filePath(QStringLiteral("no-existe"))).exists());
    try {
        client.FileToByteArray(missingFolder);
        QFAIL("a missing file was read");
    } catch (const EInOutError &e) {
        QVERIFY(e.Message().startsWith(QStringLiteral("No se pudo leer el archivo %1: ").arg(missingFolder)));
    }
}

// Replaces the whole file: the account section comes first and the given lines follow it, so they
// fall into that same section. An empty argument therefore restores the default state. Each line
// has to bring its own line end.
void tst_THTTPrioClientObject::setLimits(const QString &lines)
{
    const QString folder = m_drive.filePath(QStringLiteral("VELBOR/Version"));
    QVERIFY(QDir().mkpath(folder));
    QFile ini(folder + QStringLiteral("/Textos.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write((DocServiceAccountSection() + lines).toUtf8());
}

// What others may leave in the download folder under the document's name is
// replaced, never written through: nothing outside the folder changes. A
// folder under the name is refused; a link is not read through either.
void tst_THTTPrioClientObject::plantedNames_data()
{
    QTest::addColumn<QString>("planted"); // what stands under the name
    QTest::addColumn<QString>("error");   // the cause; empty: replaced
    QTest::newRow("link to a file outside") << "link-file" << "";
    QTest::newRow("link to a folder outside") << "link-folder" << "";
    QTest::newRow("dangling link") << "link-dangling" << "";
    // A hard link is the outside file itself under a second name, and no link test reveals it.
    // Writing in place would change secreto.txt, so the name has to be given a new file.
    QTest::newRow("hard link to a file outside") << "hard-link" << "";
    QTest::newRow("named pipe") << "fifo" << "";
    QTest::newRow("folder") << "folder" << "ya hay una carpeta con ese nombre";
}

void tst_THTTPrioClientObject::plantedNames()
{
    QFETCH(QString, planted);
    QFETCH(QString, error);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    // Two sibling folders: Integracion is the download folder, and everything in fuera has to be
    // unchanged at the end.
    QVERIFY(dir.mkpath(QStringLiteral("Integracion")) && dir.mkpath(QStringLiteral("fuera/carpeta")));
    const QString outsideFile = root.filePath(QStringLiteral("fuera/secreto.txt"));
    const QString outsideFolder = root.filePath(QStringLiteral("fuera/carpeta"));
    {
        QFile file(outsideFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("intacto") == 7);
    }
    const QString path = root.filePath(QStringLiteral("Integracion/soporte.pdf"));
    // Picks what the link points to. The dangling link gets a path that does not exist, so a write
    // through it would create nuevo.txt. The pipe and the folder do not use the value.
    const QByteArray target = QFile::encodeName(planted == u"link-file" || planted == u"hard-link" ? outsideFile
                                                : planted == u"link-folder" ? outsideFolder
                                                                            : root.filePath(QStringLiteral("fuera/nuevo.txt")));
    if (planted.startsWith(u"link"))
        QCOMPARE(::symlink(target.constData(), QFile::encodeName(path).constData()), 0);
    else if (planted == u"hard-link")
        QCOMPARE(::link(target.constData(), QFile::encodeName(path).constData()), 0);
    else if (planted == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(dir.mkpath(QStringLiteral("Integracion/soporte.pdf/dentro")));

    THTTPrioClientObject client;
    // A symbolic link is refused when reading but replaced when writing, so this read has to come
    // before the write that removes the link.
    if (planted.startsWith(u"link")) {
        // The approval's read of the file does not follow the link either.
        try {
            client.FileToByteArray(path);
            QFAIL("a symbolic link was read through");
        } catch (const EInOutError &e) {
            QCOMPARE(e.Message(), QStringLiteral("No se pudo leer el archivo %1: es un enlace simbólico, que no se sigue.").arg(path));
        }
    }
    if (planted == u"fifo") {
        // Refused at once, instead of waiting for a writer that never comes.
        try {
            client.FileToByteArray(path);
            QFAIL("a named pipe was read as the document");
        } catch (const EInOutError &e) {
            QCOMPARE(e.Message(), QStringLiteral("No se pudo leer el archivo %1: no es un archivo común.").arg(path));
        }
    }
    const QByteArray bytes("%PDF-1.4 descargado");
    if (error.isEmpty()) {
        client.ByteArrayToFile(bytes, path);
        const QFileInfo info(path);
        // isFile follows links and would be true for a link to a file, so the link test is needed
        // as well.
        QVERIFY(info.isFile() && !info.isSymLink());
        QCOMPARE(client.FileToByteArray(path), bytes);
    } else {
        try {
            client.ByteArrayToFile(bytes, path);
            QFAIL("a folder was replaced by the document");
        } catch (const EInOutError &e) {
            QCOMPARE(e.Message(), QStringLiteral("No se pudo escribir el archivo %1: %2.").arg(path, error));
        }
        // The folder holds a subfolder, so its survival shows that nothing was emptied or removed
        // before the refusal.
        QVERIFY(QFileInfo::exists(path + QStringLiteral("/dentro")));
    }
    // Nothing outside changed, and nothing half-written is left in the folder.
    QFile outside(outsideFile);
    QVERIFY(outside.open(QIODevice::ReadOnly));
    QCOMPARE(outside.readAll(), QByteArray("intacto"));
    // Hidden and system entries are listed too, since a temporary file could bear a name that a
    // plain listing leaves out.
    QVERIFY(QDir(outsideFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // Would exist if the write had gone through the dangling link.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("fuera/nuevo.txt"))));
    // Exactly one entry: the document itself, or the folder that was refused, with no temporary
    // file beside it.
    QCOMPARE(QDir(root.filePath(QStringLiteral("Integracion"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("soporte.pdf")});
}

// A download folder that is full or read-only: the cause is named, an
// earlier document under the name stays whole, no partial file is left.
void tst_THTTPrioClientObject::folderFaults_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message"); // %1: the path
    QTest::newRow("full disk") << false << "No se pudo escribir el archivo %1: el disco está lleno.";
    QTest::newRow("read-only") << true << "No se pudo escribir el archivo %1: la unidad es de solo lectura.";
}

void tst_THTTPrioClientObject::folderFaults()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString whyNot;
    // Declared after root, so it is destroyed first and the temporary folder is removed last. It
    // has to stay in scope until the checks are done.
    const auto mounted = MountedFolder::Mount(root.path(), readOnly ? MountedFolder::Kind::ReadOnly
                                                                    : MountedFolder::Kind::Writable, whyNot);
    // Mounting may not be possible where the tests run. The row is then skipped with the reason,
    // not failed.
    if (!mounted)
        QSKIP(qPrintable(whyNot));
    const QString path = root.filePath(QStringLiteral("soporte.pdf"));
    THTTPrioClientObject client;
    // The earlier document has to be written while there is still room. A read-only folder cannot
    // take one, so that row starts empty.
    if (!readOnly) {
        client.ByteArrayToFile("anterior", path);
        mounted->Fill();
    }
    try {
        // The new content is far larger than the 8 bytes of the earlier one, so it needs space the
        // filled folder does not have.
        client.ByteArrayToFile(QByteArray(20000, 'd'), path);
        QFAIL("the write was reported as done");
    } catch (const EInOutError &e) {
        QCOMPARE(e.Message(), message.arg(path));
    }
    const QStringList left = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);
    // On the full disk the filler "relleno" and the earlier document remain, in the listing's name
    // order. The parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(left, readOnly ? QStringList() : (QStringList{QStringLiteral("relleno"), QStringLiteral("soporte.pdf")}));
    if (!readOnly)
        QCOMPARE(client.FileToByteArray(path), QByteArray("anterior"));
}

// A service that takes the connection and never answers: every operation
// ends after the answer time-out of Textos.ini with the reason, and the
// client serves the next call as before.
void tst_THTTPrioClientObject::silentService_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"archivo", "nombre", "integracion", "borrar"})
        QTest::newRow(operation) << operation;
}

void tst_THTTPrioClientObject::silentService()
{
    QFETCH(QString, operation);
    // Listening without ever accepting: the system completes the connection.
    QString silent;
    const int listener = listenOnLoopback(silent);
    QVERIFY(listener >= 0);
    setLimits(QStringLiteral("TIEMPORESPUESTA=1\r\n"));

    THTTPrioClientObject client;
    fill(client, nextCase());
    try {
        if (operation == u"archivo")
            client.GetFileUploadByKey(silent);
        else if (operation == u"nombre")
            client.GetFileNameByKey(silent);
        else if (operation == u"integracion")
            client.LoadInIntegrationServer("documento", silent);
        else
            client.DeleteFileByKey(silent);
        QFAIL("a service that never answered was taken as answering");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No se pudo comunicar con el servicio de documentos %1: "
                                             "no respondió en 1 segundos o cortó la conexión").arg(silent));
    }
    ::close(listener);
    setLimits(QString());
    QVERIFY(client.GetFileUploadByKey(m_url).isEmpty());
}

// A document above TAMANOMAXIMO (kilobytes) is refused, by either route;
// one of exactly the limit is taken.
void tst_THTTPrioClientObject::documentTooLarge_data()
{
    QTest::addColumn<QString>("routeName");
    QTest::addColumn<QString>("message"); // %1: the uploaded file
    // The two routes word the refusal differently: over HTTP the limit is given in KB with the
    // name of the setting, while the folder route names the file and both sizes in bytes.
    QTest::newRow("service over http")
        << "http" << "El documento supera el tamaño máximo de 1 KB (TAMANOMAXIMO de la sección DOCUMENTOS de "
                     "C:\\VELBOR\\Version\\Textos.ini); no se guardó.";
    QTest::newRow("folder") << "carpeta" << "No se pudo leer el archivo %1: mide 1025 bytes, más que el límite de 1024.";
}

void tst_THTTPrioClientObject::documentTooLarge()
{
    QFETCH(QString, routeName);
    QFETCH(QString, message);
    const Route r = route(routeName);
    const int caseNumber = nextCase();
    put(r.store, caseNumber, QStringLiteral("grande.pdf"), QByteArray(1025, 'g'));
    setLimits(QStringLiteral("TAMANOMAXIMO=1\r\n"));
    THTTPrioClientObject client;
    fill(client, caseNumber);
    try {
        client.GetFileUploadByKey(r.key);
        QFAIL("a document above the limit was taken");
    } catch (const Exception &e) {
        const QString upload = QStringLiteral("%1/%2/123/%3/VNmRetce/grande.pdf").arg(r.store).arg(kCompany).arg(caseNumber);
        QCOMPARE(e.Message(), message.contains(u"%1") ? message.arg(upload) : message);
    }
    put(r.store, caseNumber, QStringLiteral("grande.pdf"), QByteArray(1024, 'g'));
    QCOMPARE(client.GetFileUploadByKey(r.key), QByteArray(1024, 'g'));
    setLimits(QString());
}

QTEST_GUILESS_MAIN(tst_THTTPrioClientObject)
// A service that cuts the connection while a filing's body is still being
// sent: the host must get the filing's error, not die of the broken pipe.
void tst_THTTPrioClientObject::cutWhileSending()
{
    QString cutting;
    const int listener = listenOnLoopback(cutting);
    QVERIFY(listener >= 0);
    // Answers once the head has come, as a service refusing the body does,
    // and closes with the rest of the body unread.
    std::thread peer([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        char head[4096];
        (void)::recv(connection, head, sizeof head, 0);
        const char answer[] = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
        // The end of the answer goes first; body arriving after it is then
        // refused, which the client meets as a broken pipe.
        ::shutdown(connection, SHUT_WR);
        (void)::recv(connection, head, sizeof head, MSG_WAITALL);
        ::close(connection);
    });
    THTTPrioClientObject client;
    fill(client, nextCase());
    client.Peticion().Usuario = env("ZELVANO_TEST_WINDOWS_USER");
    client.Peticion().Clave = env("ZELVANO_TEST_WINDOWS_PASSWORD");
    QString message;
    try {
        client.LoadInIntegrationServer(QByteArray(32 * 1024 * 1024, 'x'), cutting);
    } catch (const Exception &e) {
        message = e.Message();
    }
    peer.join();
    ::close(listener);
    QVERIFY2(message.startsWith(QStringLiteral("No se pudo comunicar con el servicio de documentos %1: ").arg(cutting))
                 && message.endsWith(QStringLiteral("cortó la conexión")),
             qPrintable(message));
}

#include "tst_THTTPrioClientObject.moc"
