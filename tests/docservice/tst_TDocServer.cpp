// The document service's logon on every request, spoken to over HTTP/1.1 as
// any client could: without credentials, with broken or refused ones every
// operation answers 401 with WWW-Authenticate and none of the document, and
// changes nothing; with the host's service account (the approver's for
// filing) it answers 200. Neither password ever reaches the service's output
// or its request log, which records the user and the address of a refusal.
// Off loopback the service does not start without TLS.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

constexpr int kCompany = 902; // kept apart from the keys other tests use
const QString kTable = QStringLiteral("VNmRetce");

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Returns an empty array for a file that can't be opened as well as for an empty one, so callers
// that must tell them apart check for content or existence themselves.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What send() makes of the raw reply. Status 0 means that no connection was made or no status line
// came back, so it can't be taken for an HTTP status.
struct Answer
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Encodes the text as it is given, without asking for a colon; that lets the rows build broken
// credentials such as a user name alone.
QByteArray basic(const QString &userPass)
{
    return "Basic " + userPass.toUtf8().toBase64();
}

} // namespace

class tst_TDocServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyOperationNeedsCredentials_data();
    void everyOperationNeedsCredentials();
    void passwordsNeverLogged();
    void offLoopbackOnlyWithTls_data();
    void offLoopbackOnlyWithTls();

private:
    Answer send(const QByteArray &method, const QString &operation, int caseNumber, const QByteArray &authorization,
                const QByteArray &body = QByteArray());
    void put(int caseNumber, const QByteArray &bytes);
    QString uploaded(int caseNumber) const;
    QString filed(int caseNumber) const;

    QUrl m_url;
    QTemporaryDir m_work;
    int m_caseNumber = int(QDateTime::currentSecsSinceEpoch() % 100000) * 100;
};

// The address is read from the file the running service wrote. QUrl::port() gives -1 when the
// address has no port, so an empty or incomplete file stops the whole test here instead of failing
// row by row.
void tst_TDocServer::initTestCase()
{
    m_url = QUrl(QString::fromUtf8(readAll(env("ZELVANO_DOCSERVICE_URL_FILE"))).trimmed());
    QVERIFY2(m_url.scheme() == QLatin1String("http") && m_url.port() > 0, qPrintable(m_url.toString()));
    QVERIFY(m_work.isValid());
}

Answer tst_TDocServer::send(const QByteArray &method, const QString &operation, int caseNumber,
                                            const QByteArray &authorization, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(m_url.host(), quint16(m_url.port()));
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray request = method + " /v1/" + operation.toLatin1()
                         + QStringLiteral("?empresa=%1&empleado=123&caso=%2&tabla=%3").arg(kCompany).arg(caseNumber).arg(kTable).toLatin1()
                         + " HTTP/1.1\r\nHost: " + m_url.host().toLatin1() + "\r\nConnection: close\r\n";
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    if (method == "POST")
        request += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(request + "\r\n" + body);
    QByteArray raw;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        raw += socket.readAll();
    raw += socket.readAll();

    Answer answer;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = raw.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        answer.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    answer.body = raw.mid(end + 4);
    return answer;
}

void tst_TDocServer::put(int caseNumber, const QByteArray &bytes)
{
    const QString source = m_work.filePath(QStringLiteral("origen.pdf"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    QProcess tool;
    tool.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
               {QStringLiteral("put"), QStringLiteral("--store"), env("ZELVANO_DOCSERVICE_STORE"),
                QStringLiteral("--empresa"), QString::number(kCompany), QStringLiteral("--empleado"),
                QStringLiteral("123"), QStringLiteral("--caso"), QString::number(caseNumber), QStringLiteral("--tabla"),
                kTable, QStringLiteral("--nombre"), QStringLiteral("cert.pdf"), source});
    QVERIFY(tool.waitForFinished(10000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
}

QString tst_TDocServer::uploaded(int caseNumber) const
{
    return QStringLiteral("%1/%2/123/%3/%4/cert.pdf").arg(env("ZELVANO_DOCSERVICE_STORE")).arg(kCompany).arg(caseNumber).arg(kTable);
}

QString tst_TDocServer::filed(int caseNumber) const
{
    return QStringLiteral("%1/%2/123/%3/%4/cert.pdf").arg(env("ZELVANO_DOCSERVICE_INTEGRATION")).arg(kCompany).arg(caseNumber).arg(kTable);
}

// Crosses four operations with six kinds of bad credentials, giving 24 rows, so an operation that
// skipped the logon would show under its own name.
void tst_TDocServer::everyOperationNeedsCredentials_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("authorization"); // the refused one
    QTest::addColumn<QString>("refusal");          // Mensaje of the 401
    const QString account = env("ZELVANO_DOCSERVICE_ACCOUNT_USER");
    // Shared by four kinds: no header, another scheme, no colon and an empty password are all
    // answered as credentials not received, not as rejected ones.
    const QString none = QStringLiteral("No se recibieron las credenciales de Windows del usuario.");
    // Each refusal is compared as the start of Mensaje. For the unknown user it stops after the
    // colon, so the reason that follows is left open.
    const QList<std::tuple<const char *, QByteArray, QString>> credentials = {
        {"none", QByteArray(), none},
        {"not basic", "Bearer abc", none},
        {"no colon", basic(account), none},
        {"no password", basic(account + QLatin1Char(':')), none},
        {"wrong password", basic(account + QStringLiteral(":mala-clave-123")),
         QStringLiteral("Credenciales de Windows rechazadas para QUENDARIS\\%1: Authentication failure").arg(account)},
        {"unknown user", basic(QStringLiteral("nadie:mala-clave-123")),
         QStringLiteral("Credenciales de Windows rechazadas para QUENDARIS\\nadie: ")},
    };
    const QList<std::pair<QByteArray, const char *>> operations = {
        {"GET", "archivo"}, {"GET", "nombre"}, {"DELETE", "archivo"}, {"POST", "integracion"}};
    for (const auto &[method, operation] : operations)
        for (const auto &[label, authorization, refusal] : credentials)
            QTest::addRow("%s %s, %s", method.constData(), operation, label)
                << method << QString::fromLatin1(operation) << authorization << refusal;
}

void tst_TDocServer::everyOperationNeedsCredentials()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, operation);
    QFETCH(QByteArray, authorization);
    QFETCH(QString, refusal);
    const int caseNumber = ++m_caseNumber;
    const QByteArray document = "DOCUMENTO-DEL-EMPLEADO-" + QByteArray::number(caseNumber);
    put(caseNumber, document);
    const QByteArray filing = "COPIA-FIRMADA-" + QByteArray::number(caseNumber);
    const QByteArray body = method == "POST" ? filing : QByteArray();

    const Answer refused = send(method, operation, caseNumber, authorization, body);
    QCOMPARE(refused.status, 401);
    QVERIFY2(refused.headers.value("www-authenticate").startsWith("Basic realm=\"zelvano-docservice\""),
             refused.headers.value("www-authenticate").constData());
    QVERIFY(!refused.body.contains(document));
    const QJsonObject json = QJsonDocument::fromJson(refused.body).object();
    QCOMPARE(json.value(QLatin1String("HayError")).toInt(), 1);
    QVERIFY2(json.value(QLatin1String("Mensaje")).toString().startsWith(refusal),
             qPrintable(json.value(QLatin1String("Mensaje")).toString()));
    QCOMPARE(readAll(uploaded(caseNumber)), document);
    QVERIFY(!QFile::exists(filed(caseNumber)));

    // The right credentials (which also clear the address's failures).
    const QString account = env("ZELVANO_DOCSERVICE_ACCOUNT_USER") + QLatin1Char(':')
                            + env("ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD");
    const QString approver = env("ZELVANO_TEST_WINDOWS_USER") + QLatin1Char(':') + env("ZELVANO_TEST_WINDOWS_PASSWORD");
    const Answer accepted = send(method, operation, caseNumber, basic(method == "POST" ? approver : account), body);
    QCOMPARE(accepted.status, 200);
    const QJsonObject answer = QJsonDocument::fromJson(accepted.body).object();
    if (method == "GET" && operation == QLatin1String("archivo")) {
        QCOMPARE(accepted.body, document);
    } else if (method == "GET") {
        QCOMPARE(answer.value(QLatin1String("Nombre")).toString(), QStringLiteral("cert.pdf"));
    } else if (method == "DELETE") {
        QCOMPARE(answer.value(QLatin1String("Borrado")).toBool(), true);
        QVERIFY(!QFile::exists(uploaded(caseNumber)));
    } else {
        QCOMPARE(answer.value(QLatin1String("HayError")).toInt(), 0);
        QCOMPARE(readAll(filed(caseNumber)), filing);
    }
}

void tst_TDocServer::passwordsNeverLogged()
{
    const int caseNumber = ++m_caseNumber;
    put(caseNumber, "x");
    const QString user = env("ZELVANO_DOCSERVICE_ACCOUNT_USER");
    const QString password = env("ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD");
    QCOMPARE(send("GET", QStringLiteral("nombre"), caseNumber, basic(user + QStringLiteral(":clave-adivinada-77"))).status, 401);
    QCOMPARE(send("GET", QStringLiteral("nombre"), caseNumber, basic(user + QLatin1Char(':') + password)).status, 200);

    const QString requestLog = env("ZELVANO_DOCSERVICE_REQUEST_LOG");
    const QByteArray log = readAll(requestLog);
    const QByteArray output = readAll(QFileInfo(requestLog).dir().filePath(QStringLiteral("service.log")));
    QVERIFY(!log.isEmpty() && !output.isEmpty());
    for (const QByteArray &secret : {QByteArray("clave-adivinada-77"), QByteArray("mala-clave-123"), password.toUtf8(),
                                     env("ZELVANO_TEST_WINDOWS_PASSWORD").toUtf8()}) {
        QVERIFY2(!log.contains(secret), secret.constData());
        QVERIFY2(!output.contains(secret), secret.constData());
    }
    QJsonObject refusal;
    for (const QByteArray &line : log.split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value(QLatin1String("Caso")).toInt() == caseNumber && entry.value(QLatin1String("Estado")).toInt() == 401)
            refusal = entry;
    }
    QCOMPARE(refusal.value(QLatin1String("Usuario")).toString(), user);
    QCOMPARE(refusal.value(QLatin1String("Direccion")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(refusal.value(QLatin1String("Mensaje")).toString(),
             QStringLiteral("Credenciales de Windows rechazadas para QUENDARIS\\%1: Authentication failure").arg(user));
}

// The refusal comes before any socket is bound: nothing is sent or opened.
void tst_TDocServer::offLoopbackOnlyWithTls_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("documentation network") << "192.0.2.1";
    QTest::newRow("every interface") << "0.0.0.0";
    QTest::newRow("every interface, IPv6") << "::";
}

// The store is a folder that exists, so the address is the one thing the service can object to.
// Had it started to listen, it wouldn't end by itself and the wait would run out.
void tst_TDocServer::offLoopbackOnlyWithTls()
{
    QFETCH(QString, address);
    QProcess service;
    service.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
                  {QStringLiteral("serve"), QStringLiteral("--store"), m_work.path(), QStringLiteral("--listen"),
                   address, QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitCode(), 1);
    // The message has to name the address that was refused and both options that would allow it;
    // it is compared whole.
    QCOMPARE(QString::fromUtf8(service.readAllStandardError()).trimmed(),
             QStringLiteral("zelvano-docservice: El servicio de documentos no escucha sin cifrar en %1: fuera de "
                            "la interfaz local (127.0.0.1) requiere TLS, indique --tls-cert y --tls-key.")
                 .arg(address));
}

QTEST_GUILESS_MAIN(tst_TDocServer)
#include "tst_TDocServer.moc"
