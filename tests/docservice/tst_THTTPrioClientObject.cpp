// The document client against the real document service over HTTP on
// loopback (the CTest fixture of tests/services/DocService.cmake, its filing
// checked through PAM under pam_wrapper), against a folder tree (plain and
// Windows path form), and against a service of its own over HTTPS with a
// private certificate authority. Documents are put in place with
// "zelvano-docservice put", as the demo does.

#include "Exception.h"
#include "THTTPrioClientObject.h"
#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The value is part of every path and request built here, so a change applies to put(), fill() and
// the expected paths alike.
constexpr int kEmpresa = 901; // kept apart from the keys other tests use on the same service
const QString kTabla = QStringLiteral("VNmRetce");

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Trimming takes off the line end after the address, which would otherwise become part of every
// URL built from it. A file that can't be read gives an empty string, and initTestCase() stops on
// that.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

// Runs the same client calls over several routes, a service address or a folder, and expects the
// same results from all of them. A test takes a Route, puts a document into the route's store,
// points the client's Peticion at it with fill() and passes the route's key with each call. Each
// document placed in a shared store gets a new caso, so tests don't depend on what earlier ones
// left there.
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
    void credentialsNeverOverPlainHttpToRemote();
    void addressErrors_data();
    void addressErrors();
    void https_data();
    void https();
    void localFiles();

private:
    // The two sides of one place: the client is given the key, while put() and the checks on disk
    // use the store.
    struct Route
    {
        QString key;   // what the caller passes
        QString store; // the tree behind it
    };
    Route route(const QString &name) const;
    void addRouteColumn();
    // Counts up before returning, so the starting value itself is not handed out and no two calls
    // in a run get the same number.
    int nextCaso() { return ++m_caso; }
    void put(const QString &store, int caso, const QString &name, const QByteArray &bytes);
    static void fill(THTTPrioClientObject &client, int caso);
    static QString integrated(const QString &store, int caso, const QString &name);

    QString m_url;
    QTemporaryDir m_work;
    QTemporaryDir m_folder;      // the folder route's tree
    QTemporaryDir m_drive;       // drive C: for the Windows form of it
    // Taken from the clock because the service's store may outlast a run. With a remainder of
    // 54321 seconds the first caso is 5432101, and a run started a second later begins 100 higher.
    int m_caso = int(QDateTime::currentSecsSinceEpoch() % 100000) * 100;
    // Started by the first https row that finds it not running and kept for the others, since
    // making the certificates anew for each would be slow. cleanupTestCase() ends it.
    QProcess m_tlsService;
};

// Checks the service's address and the temporary folders before anything else, then creates the
// tree that stands for drive C:. The folder must exist for the Windows route, as the client
// refuses a folder it can't find.
void tst_THTTPrioClientObject::initTestCase()
{
    m_url = readText(env("ZELVANO_DOCSERVICE_URL_FILE"));
    QVERIFY2(m_url.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable("no service URL: " + m_url));
    QVERIFY(m_work.isValid() && m_folder.isValid() && m_drive.isValid());
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Documentos/Solicitudes")));
    SetDriveRoot(QLatin1Char('C'), m_drive.path());
}

// Stops the HTTPS service if a row started it, before the members are destroyed and the folder
// with its store and certificates goes away.
void tst_THTTPrioClientObject::cleanupTestCase()
{
    if (m_tlsService.state() != QProcess::NotRunning) {
        m_tlsService.terminate();
        m_tlsService.waitForFinished(5000);
    }
}

// Translates a row's route name. Any name other than "http" and "carpeta" gets the Windows form,
// so a misspelt one would quietly test that route.
tst_THTTPrioClientObject::Route tst_THTTPrioClientObject::route(const QString &name) const
{
    if (name == QLatin1String("http"))
        return {m_url, env("ZELVANO_DOCSERVICE_STORE")};
    if (name == QLatin1String("carpeta"))
        return {m_folder.path(), m_folder.path()};
    // The key is written in other letter cases than the folder on disk, "documentos\SOLICITUDES"
    // against "Documentos/Solicitudes", and ends in a backslash. The client has to find the folder
    // as Windows would.
    return {QStringLiteral("C:\\documentos\\SOLICITUDES\\"), m_drive.path() + QStringLiteral("/Documentos/Solicitudes")};
}

// Gives a test the three routes as rows. The names are passed instead of the routes themselves,
// and route() resolves them when the row runs.
void tst_THTTPrioClientObject::addRouteColumn()
{
    QTest::addColumn<QString>("routeName");
    QTest::newRow("service over http") << "http";
    QTest::newRow("folder") << "carpeta";
    QTest::newRow("folder, windows path") << "windows";
}

// Places a document as the demo does, through the program's put command. The source is one scratch
// file that each call overwrites; the name the document gets comes from --nombre and not from the
// file.
void tst_THTTPrioClientObject::put(const QString &store, int caso, const QString &name, const QByteArray &bytes)
{
    const QString source = m_work.filePath(QStringLiteral("origen.bin"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QProcess tool;
    tool.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
               {QStringLiteral("put"), QStringLiteral("--store"), store, QStringLiteral("--empresa"),
                QString::number(kEmpresa), QStringLiteral("--empleado"), QStringLiteral("123"),
                QStringLiteral("--caso"), QString::number(caso), QStringLiteral("--tabla"), kTabla,
                QStringLiteral("--nombre"), name, source});
    QVERIFY(tool.waitForFinished(10000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
}

// Sets the key and leaves user and password alone, because reading and deleting work without them.
// Tests that file add Usuario and Clave afterwards.
void tst_THTTPrioClientObject::fill(THTTPrioClientObject &client, int caso)
{
    client.Peticion().Empresa = kEmpresa;
    client.Peticion().Empleado = 123;
    client.Peticion().Caso = caso;
    client.Peticion().Tabla = kTabla;
}

// Where a filed copy belongs, for example "integracion/901/123/5432101/VNmRetce/cert.pdf" under
// the store. The upload has the same path without the first folder.
QString tst_THTTPrioClientObject::integrated(const QString &store, int caso, const QString &name)
{
    return QStringLiteral("%1/integracion/%2/123/%3/%4/%5").arg(store).arg(kEmpresa).arg(caso).arg(kTabla, name);
}

void tst_THTTPrioClientObject::fetch_data()
{
    addRouteColumn();
}

void tst_THTTPrioClientObject::fetch()
{
    QFETCH(QString, routeName);
    const Route r = route(routeName);
    const int caso = nextCaso();
    // 70015 bytes chosen to break careless handling: the zeros would cut the data short if it were
    // treated as C text, and 0xFF 0xFE isn't valid UTF-8, so a conversion to text and back would
    // change it.
    const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(70000, '\0') + QByteArray("\xff\xfe fin");
    // The name a user's upload carried, folders and all: only its base name is kept.
    put(r.store, caso, QStringLiteral("C:\\Users\\ana\\Mis documentos\\Certificado cesantías.pdf"), bytes);

    THTTPrioClientObject client;
    fill(client, caso);
    // The name on disk has a space and an accent, so the route must carry both the bytes and the
    // name through unchanged.
    QCOMPARE(client.GetFileUploadByKey(r.key), bytes);
    QCOMPARE(client.GetFileNameByKey(r.key), QStringLiteral("Certificado cesantías.pdf"));
    // A second viewing gets the same again.
    QCOMPARE(client.GetFileUploadByKey(r.key), bytes);
}

void tst_THTTPrioClientObject::missingDocument_data()
{
    addRouteColumn();
}

// A key without a document is an ordinary case: both calls return empty and throw nothing. A
// caller sees the difference to a broken address by the exception that one gives.
void tst_THTTPrioClientObject::missingDocument()
{
    QFETCH(QString, routeName);
    THTTPrioClientObject client;
    fill(client, nextCaso());
    QVERIFY(client.GetFileUploadByKey(route(routeName).key).isEmpty());
    QVERIFY(client.GetFileNameByKey(route(routeName).key).isEmpty());
}

// Six cases for each of the three routes. The folder routes get the same expectations as the
// service, so the credentials must be checked there as well and with the same messages.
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
        // Returns a pointer because the return type of a lambda drops references: returning
        // newRow()'s result directly would mean copying a QTestData, which can't be copied. The
        // callers dereference it and stream the columns in.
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
}

// Files a signed copy and expects either the copy on disk or a message and no copy. A refusal
// comes back in Respuesta and not as an exception, so the call stands outside any try block, and a
// throw would fail the row.
void tst_THTTPrioClientObject::filing()
{
    QFETCH(QString, routeName);
    QFETCH(bool, upload);
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mensaje);
    const Route r = route(routeName);
    const int caso = nextCaso();
    // Left out for the row without an upload, where the filing has nothing to belong to and must
    // be refused even with good credentials.
    if (upload)
        put(r.store, caso, QStringLiteral("cert.pdf"), "lo que subió el empleado");

    THTTPrioClientObject client;
    fill(client, caso);
    client.Peticion().Codigo = 700;
    client.Peticion().Registro = caso;
    client.Peticion().Usuario = usuario;
    client.Peticion().Clave = clave;
    client.LoadInIntegrationServer(bytes, r.key);

    // The client sends no name, so the copy is expected under the name of the upload.
    const QString filed = integrated(r.store, caso, QStringLiteral("cert.pdf"));
    if (mensaje.isEmpty()) {
        QCOMPARE(client.Respuesta().HayError, 0);
        QFile file(filed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    } else {
        QCOMPARE(client.Respuesta().HayError, 1);
        // One message contains the empresa and the caso, and the caso isn't known until the row
        // runs. With 901 and 5432101 the markers become "empresa 901, empleado 123, caso 5432101";
        // messages without markers are compared as they are, since arg() on them would just print
        // a warning.
        QCOMPARE(client.Respuesta().Mensaje, mensaje.contains(QLatin1String("%1")) ? mensaje.arg(kEmpresa).arg(caso) : mensaje);
        // An error reported after the copy was written would leave a filed document that the
        // caller believes refused.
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

// The deletion is checked twice: through the client, which must find nothing, and on disk, where
// the file itself has to be gone.
void tst_THTTPrioClientObject::deletion()
{
    QFETCH(QString, routeName);
    const Route r = route(routeName);
    const int caso = nextCaso();
    put(r.store, caso, QStringLiteral("borrar.pdf"), "x");
    THTTPrioClientObject client;
    fill(client, caso);
    client.DeleteFileByKey(r.key);
    QVERIFY(client.GetFileUploadByKey(r.key).isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("%1/%2/123/%3/VNmRetce/borrar.pdf").arg(r.store).arg(kEmpresa).arg(caso)));
    // Nothing left to delete is no error.
    client.DeleteFileByKey(r.key);
}

// Three ways to leave the store by the table name, which becomes a folder in the path: upwards,
// from the root, and with Windows separators, which a check for "/" alone would let through.
void tst_THTTPrioClientObject::tableTraversalRefused_data()
{
    QTest::addColumn<QString>("routeName");
    QTest::addColumn<QString>("tabla");
    for (const char *name : {"http", "carpeta"}) {
        QTest::addRow("%s: parent folders", name) << name << "../../../etc";
        QTest::addRow("%s: absolute", name) << name << "/etc";
        QTest::addRow("%s: windows separators", name) << name << "..\\..";
    }
}

// Reading and deleting are tried separately, since each builds the path from Tabla and a check
// missing in one of them would not show in the other.
void tst_THTTPrioClientObject::tableTraversalRefused()
{
    QFETCH(QString, routeName);
    QFETCH(QString, tabla);
    const Route r = route(routeName);
    THTTPrioClientObject client;
    fill(client, nextCaso());
    client.Peticion().Tabla = tabla;
    const QString refusal = QStringLiteral("Nombre de tabla no válido: \"%1\".").arg(tabla);
    try {
        client.GetFileUploadByKey(r.key);
        QFAIL("a table name with a path was accepted");
    } catch (const Exception &e) {
        // Compared at the end because the service route puts its own text about the HTTP error
        // before the refusal, while the folder route may give it alone.
        QVERIFY2(e.Message().endsWith(refusal), qPrintable(e.Message()));
    }
    try {
        client.DeleteFileByKey(r.key);
        QFAIL("a table name with a path was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().endsWith(refusal), qPrintable(e.Message()));
    }
}

// A name with folders is reduced to its last part, while a name that leaves nothing usable is
// refused. "../../../fuera.txt" is stored as "fuera.txt" in the request's own folder.
void tst_THTTPrioClientObject::putReducesAndRefusesNames()
{
    const int caso = nextCaso();
    put(m_folder.path(), caso, QStringLiteral("../../../fuera.txt"), "x");
    QVERIFY(QFile::exists(QStringLiteral("%1/%2/123/%3/VNmRetce/fuera.txt").arg(m_folder.path()).arg(kEmpresa).arg(caso)));
    QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("fuera.txt"))));

    QProcess tool;
    // The last argument is the document to store. The program's own file serves because it surely
    // exists, so the name ".." is the one thing left to object to.
    tool.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
               {QStringLiteral("put"), QStringLiteral("--store"), m_folder.path(), QStringLiteral("--empresa"),
                QString::number(kEmpresa), QStringLiteral("--empleado"), QStringLiteral("123"),
                QStringLiteral("--caso"), QString::number(caso), QStringLiteral("--tabla"), kTabla,
                QStringLiteral("--nombre"), QStringLiteral(".."), env("ZELVANO_DOCSERVICE_PROGRAM")});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()).trimmed(),
             QStringLiteral("zelvano-docservice: Nombre de archivo no válido: \"..\"."));
    // The earlier document is still the request's.
    THTTPrioClientObject client;
    fill(client, caso);
    // The refusal must come before the stored document is replaced, or the request would be left
    // without any.
    QCOMPARE(client.GetFileNameByKey(m_folder.path()), QStringLiteral("fuera.txt"));
}

// A file dropped into the share by hand, with a name no upload would get.
void tst_THTTPrioClientObject::nameOnDiskReduced()
{
    const int caso = nextCaso();
    // The folder is built by hand at the place put() would use, because put() would clean the name
    // and the case could not arise.
    const QString folder = QStringLiteral("%1/%2/123/%3/VNmRetce").arg(m_folder.path()).arg(kEmpresa).arg(caso);
    QVERIFY(QDir().mkpath(folder));
    // The spaces at both ends, the tab and the line feed are to go, which leaves "nota.pdf".
    QFile file(folder + QStringLiteral("/ nota\t\n.pdf "));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    THTTPrioClientObject client;
    fill(client, caso);
    QCOMPARE(client.GetFileNameByKey(m_folder.path()), QStringLiteral("nota.pdf"));
    // The name reported is no longer the one on disk, so the bytes must be fetched by the real
    // name and not by the reduced one.
    QCOMPARE(client.GetFileUploadByKey(m_folder.path()), QByteArray("x"));
}

// Follows the fields of Peticion through a filing over HTTP into the service's log. Codigo and
// Registro have no effect on where the document goes, so the log is the place to see that they
// arrived.
void tst_THTTPrioClientObject::serviceRecordsPeticion()
{
    const int caso = nextCaso();
    put(env("ZELVANO_DOCSERVICE_STORE"), caso, QStringLiteral("cert.pdf"), "x");
    THTTPrioClientObject client;
    fill(client, caso);
    client.Peticion().Codigo = 700;
    client.Peticion().Registro = caso;
    client.Peticion().Usuario = env("ZELVANO_TEST_WINDOWS_USER");
    client.Peticion().Clave = env("ZELVANO_TEST_WINDOWS_PASSWORD");
    client.LoadInIntegrationServer("documento", m_url);
    QCOMPARE(client.Respuesta().HayError, 0);

    // Read as soon as the client has its answer, so the service has to write the entry before or
    // while it answers, not some time later.
    QFile log(env("ZELVANO_DOCSERVICE_REQUEST_LOG"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    // Searches the whole log, which also covers what other tests have sent to the same service
    // before this one.
    QVERIFY2(!content.contains(env("ZELVANO_TEST_WINDOWS_PASSWORD").toUtf8()), "the password reached the log");
    QJsonObject entry;
    // Other requests are in the same file, so the entry is found by operation and caso together;
    // the caso was taken for this test alone. Lines that aren't JSON, such as the empty one at the
    // end, give an empty object and don't match.
    for (const QByteArray &line : content.split('\n')) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (json.value(QLatin1String("Operacion")).toString() == QLatin1String("integracion")
            && json.value(QLatin1String("Caso")).toInt() == caso)
            entry = json;
    }
    QVERIFY(!entry.isEmpty());
    QCOMPARE(entry.value(QLatin1String("Empresa")).toInt(), kEmpresa);
    QCOMPARE(entry.value(QLatin1String("Empleado")).toInt(), 123);
    QCOMPARE(entry.value(QLatin1String("Tabla")).toString(), kTabla);
    QCOMPARE(entry.value(QLatin1String("Codigo")).toInt(), 700);
    QCOMPARE(entry.value(QLatin1String("Registro")).toInt(), caso);
    QCOMPARE(entry.value(QLatin1String("Usuario")).toString(), env("ZELVANO_TEST_WINDOWS_USER"));
    // The log tells that a password came without holding it, which is enough to find a caller that
    // forgot to send one.
    QCOMPARE(entry.value(QLatin1String("ClaveRecibida")).toBool(), true);
    QCOMPARE(entry.value(QLatin1String("HayError")).toInt(), 0);
}

// Tries both sides of the limit with the same request: one byte more is refused with nothing
// filed, and the exact size goes through. A comparison with "less than" in the service would show
// in the second half.
void tst_THTTPrioClientObject::oversizedRequestRefused()
{
    const int caso = nextCaso();
    put(env("ZELVANO_DOCSERVICE_STORE"), caso, QStringLiteral("cert.pdf"), "x");
    THTTPrioClientObject client;
    fill(client, caso);
    client.Peticion().Usuario = env("ZELVANO_TEST_WINDOWS_USER");
    client.Peticion().Clave = env("ZELVANO_TEST_WINDOWS_PASSWORD");
    const qint64 limit = env("ZELVANO_DOCSERVICE_MAX_BYTES").toLongLong();
    // A missing variable converts to 0, and the test would then send a single byte and blame the
    // service for accepting it.
    QVERIFY(limit > 0);
    try {
        // Being over the limit is an HTTP error and not an answer to the filing, so it arrives as
        // an exception and not in Respuesta.
        client.LoadInIntegrationServer(QByteArray(limit + 1, 'x'), m_url);
        QFAIL("an oversized document was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Error del servicio de documentos (HTTP 413): "
                                             "La solicitud supera el tamaño máximo de %1 bytes.").arg(limit));
    }
    QVERIFY(!QFile::exists(integrated(env("ZELVANO_DOCSERVICE_STORE"), caso, QStringLiteral("cert.pdf"))));
    // Exactly the limit is accepted.
    client.LoadInIntegrationServer(QByteArray(limit, 'x'), m_url);
    QCOMPARE(client.Respuesta().HayError, 0);
}

void tst_THTTPrioClientObject::credentialsNeverOverPlainHttpToRemote()
{
    // An address that cannot be reached: had anything been sent, the error
    // would be the connection's, not the refusal.
    const QString remote = QStringLiteral("http://documentos.invalid:8750/");
    THTTPrioClientObject client;
    fill(client, nextCaso());
    // The refusal hangs on there being credentials to send, so both are filled in; they belong to
    // no real logon.
    client.Peticion().Usuario = QStringLiteral("jperez");
    client.Peticion().Clave = QStringLiteral("s3cret");
    try {
        client.LoadInIntegrationServer("x", remote);
        QFAIL("credentials were sent over plain HTTP");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Las credenciales de Windows no se envían sin cifrar a "
                                             "documentos.invalid: la dirección del servicio de documentos "
                                             "debe ser https://."));
    }
    // Operations without credentials go ahead (and fail to connect).
    try {
        // Usuario and Clave are still set on this client. The read gets as far as the connection
        // all the same, so the ban applies to the operation that sends them and not to the address
        // as such.
        client.GetFileUploadByKey(remote);
        QFAIL("an unreachable service answered");
    } catch (const Exception &e) {
        // What follows the colon is the network's own reason and may differ between systems, so
        // the comparison ends before it.
        QVERIFY2(e.Message().startsWith(QLatin1String("No se pudo comunicar con el servicio de documentos "
                                                      "http://documentos.invalid:8750/: ")),
                 qPrintable(e.Message()));
    }
}

// From an address that is missing or malformed to one that is well formed but answers wrongly or
// not at all. The last row is a plain path and is taken for a folder, hence its different message.
void tst_THTTPrioClientObject::addressErrors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message"); // the start of it
    QTest::newRow("empty") << "" << "No se ha configurado la dirección del servicio de documentos.";
    QTest::newRow("blank") << "   " << "No se ha configurado la dirección del servicio de documentos.";
    QTest::newRow("other scheme") << "ftp://127.0.0.1/" << "Dirección del servicio de documentos no válida: \"ftp://127.0.0.1/\".";
    QTest::newRow("no host") << "http:///v1" << "Dirección del servicio de documentos no válida: \"http:///v1\".";
    QTest::newRow("nothing listening") << "http://127.0.0.1:1/" << "No se pudo comunicar con el servicio de documentos http://127.0.0.1:1/: ";
    QTest::newRow("wrong base path") << "@/otra/ruta/" << "Error del servicio de documentos (HTTP 404): Operación desconocida: GET /otra/ruta/v1/archivo.";
    QTest::newRow("missing folder") << "/no/existe/documentos" << "No se encuentra la carpeta de documentos /no/existe/documentos.";
}

void tst_THTTPrioClientObject::addressErrors()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    if (key.startsWith(QLatin1Char('@')))
        key = m_url + key.mid(2);
    THTTPrioClientObject client;
    fill(client, nextCaso());
    try {
        client.GetFileUploadByKey(key);
        QFAIL("the address was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
    }
}

// One row that must succeed and one for each check of a server certificate: who signed it and for
// which host. The failing rows reach the same running service, so nothing but the verification can
// make them fail.
void tst_THTTPrioClientObject::https_data()
{
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error"); // part of the message; empty: succeeds
    QTest::newRow("private CA trusted") << true << "127.0.0.1" << "";
    QTest::newRow("private CA not trusted") << false << "127.0.0.1" << ": certificado del servidor no válido (unable to get local issuer certificate)";
    QTest::newRow("name not in the certificate") << true << "localhost" << ": el certificado del servidor no es para localhost";
}

// The first row makes a certificate authority and a server certificate, fills a store and starts
// the service; later rows find it running and go straight to the client. Rows differ in whether
// the client is told of the authority and in the host name it uses.
void tst_THTTPrioClientObject::https()
{
    QFETCH(bool, trustCa);
    QFETCH(QString, host);
    QFETCH(QString, error);
    const QString tls = m_work.filePath(QStringLiteral("tls"));
    const QString ready = tls + QStringLiteral("/url");
    if (m_tlsService.state() == QProcess::NotRunning) {
        QVERIFY(QDir().mkpath(tls + QStringLiteral("/store")));
        QFile ext(tls + QStringLiteral("/ext.cnf"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
        ext.close();
        // The order matters, as each step uses the files of earlier ones: first the authority's
        // key and self-signed certificate, then the server's key and request, and last the
        // authority's signature on that request, with the extensions from ext.cnf. -nodes leaves
        // the keys without a passphrase, so nothing stops to ask for one.
        const QList<QStringList> steps = {
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Zelvano Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
            {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"},
            {"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf"}};
        for (const QStringList &args : steps) {
            QProcess openssl;
            // The file names in the steps are relative, so openssl must run in this folder to find
            // them and to leave its output there.
            openssl.setWorkingDirectory(tls);
            openssl.start(QStringLiteral("openssl"), args);
            QVERIFY(openssl.waitForFinished(20000));
            QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        }
        // Caso 1 can be fixed here because this store is new and belongs to this service alone.
        put(tls + QStringLiteral("/store"), 1, QStringLiteral("seguro.pdf"), "por TLS");
        m_tlsService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tlsService.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
                           {QStringLiteral("--store"), tls + QStringLiteral("/store"), QStringLiteral("--port"),
                            QStringLiteral("0"), QStringLiteral("--tls-cert"), tls + QStringLiteral("/srv.pem"),
                            QStringLiteral("--tls-key"), tls + QStringLiteral("/srv.key"),
                            QStringLiteral("--ready-file"), ready});
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ready); }, 10000));
    }
    const QString url = readText(ready);
    QVERIFY(url.startsWith(QLatin1String("https://127.0.0.1:")));
    // Only the host changes and the port stays, so the client connects to the same service under
    // another name.
    const QString key = QString(url).replace(QLatin1String("127.0.0.1"), host);

    // The client takes its extra authority from this variable of the test's own process. It is set
    // or removed in every row, so that no row depends on the one before.
    if (trustCa)
        qputenv("ZELVANO_DOCSERVICE_CA_FILE", (tls + QStringLiteral("/ca.pem")).toLocal8Bit());
    else
        qunsetenv("ZELVANO_DOCSERVICE_CA_FILE");
    THTTPrioClientObject client;
    fill(client, 1);
    try {
        const QByteArray bytes = client.GetFileUploadByKey(key);
        // Reaching this line means that the client accepted the server, which is right just for
        // the row that expects no error.
        QVERIFY2(error.isEmpty(), "an unverified server was accepted");
        QCOMPARE(bytes, QByteArray("por TLS"));
    } catch (const Exception &e) {
        // The other way round: an exception in the row that should succeed fails here and prints
        // its message.
        QVERIFY2(!error.isEmpty() && e.Message().contains(error), qPrintable(e.Message()));
    }
    // The variable belongs to the whole process and would otherwise stay in force for the tests
    // that follow.
    qunsetenv("ZELVANO_DOCSERVICE_CA_FILE");
}

void tst_THTTPrioClientObject::localFiles()
{
    THTTPrioClientObject client;
    const QString path = m_work.filePath(QStringLiteral("descargado.pdf"));
    // The length is given because the constructor would otherwise stop at the zero byte: 7
    // characters, the zero and 9 more make 17.
    const QByteArray bytes = QByteArray("binario\0con nulos", 17);
    client.ByteArrayToFile(bytes, path);
    QCOMPARE(client.FileToByteArray(path), bytes);
    // Four bytes over seventeen: a write that didn't cut the file first would leave the end of the
    // old content after "otro".
    client.ByteArrayToFile("otro", path); // replaced whole
    QCOMPARE(client.FileToByteArray(path), QByteArray("otro"));

    const QString missingFolder = m_work.filePath(QStringLiteral("no-existe/descargado.pdf"));
    // The target folder doesn't exist. The call must fail and, as the next line checks, must not
    // create the folder on the way.
    QVERIFY_THROWS_EXCEPTION(EInOutError, client.ByteArrayToFile(bytes, missingFolder));
    QVERIFY(!QDir(m_work.filePath(QStringLiteral("no-existe"))).exists());
    try {
        client.FileToByteArray(missingFolder);
        QFAIL("a missing file was read");
    } catch (const EInOutError &e) {
        // The path must be in the message so that the user knows which file is meant; the system's
        // reason after the colon is left open.
        QVERIFY(e.Message().startsWith(QStringLiteral("No se pudo leer el archivo %1: ").arg(missingFolder)));
    }
}

QTEST_GUILESS_MAIN(tst_THTTPrioClientObject)
#include "tst_THTTPrioClientObject.moc"
