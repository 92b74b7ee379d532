// The document service under attack from its network, each fault made real
// with sockets of the test's own (RawHttp.h) from other loopback addresses:
// a head above its bounds is refused (414/431) before the credentials, a
// flood of header lines is cut at the connection's memory, a body is read
// only after its credentials and never past the size limit (413 at once,
// chunked or not), dripping clients neither keep their connection nor stop
// other clients, a stop ends in bounded time while a client drips, parallel
// wrong passwords from one address neither pass the throttle nor hold a
// correct login from another, and garbage keeps the request log small.
//
// The service runs with a 2 s head time-out and 8 connections per address,
// given in its settings file.

#include "DocServiceTool.h"
#include "PamProgram.h"
#include "RawHttp.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kTable = QStringLiteral("VNmRetce");
const QByteArray kKey = "empresa=1&empleado=2&caso=3&tabla=VNmRetce";
constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr qint64 kFlood = 32 * kMaxBytes;

QByteArray basic(const QByteArray &user, const QByteArray &password)
{
    return "Authorization: Basic " + (user + ':' + password).toBase64() + "\r\n";
}

QByteArray serviceAccount()
{
    return basic(qgetenv("ZELVANO_DOCSERVICE_ACCOUNT_USER"), qgetenv("ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD"));
}

QByteArray approver()
{
    return basic(qgetenv("ZELVANO_TEST_WINDOWS_USER"), qgetenv("ZELVANO_TEST_WINDOWS_PASSWORD"));
}

QByteArray get(const char *operation, const QByteArray &headers)
{
    return "GET /v1/" + QByteArray(operation) + '?' + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           + headers + "\r\n";
}

QByteArray chunk(qsizetype size)
{
    return QByteArray::number(size, 16) + "\r\n" + QByteArray(size, 'c') + "\r\n";
}

// A service of the test's own; the settings file's keys the service does not know are ignored.
class Service
{
public:
    explicit Service(const QString &folder) : m_folder(folder) {}
    ~Service()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Empty when it listens; else why not. settings: more lines of its settings file.
    QString Start(const QString &settingsLines = QString())
    {
        const QString store = m_folder + QStringLiteral("/store");
        QDir().mkpath(store + QStringLiteral("/integracion"));
        const QString source = m_folder + QStringLiteral("/carta.pdf");
        QFile document(source);
        if (!document.open(QIODevice::WriteOnly) || document.write("documento") != 9)
            return document.errorString();
        document.close();
        const QString putError = PutDocument(store, kTable, source);
        if (!putError.isEmpty())
            return putError;
        QFile settings(m_folder + QStringLiteral("/docservice.conf"));
        if (!settings.open(QIODevice::WriteOnly))
            return settings.errorString();
        settings.write(QStringLiteral("[docservice]\nstore=%1\nport=0\nready-file=%2/url\nrequest-log=%2/peticiones.jsonl\n"
                                      "max-bytes=%3\ntimeout=2\nmax-connections-per-address=8\nfilers=jperez\n")
                           .arg(store, m_folder)
                           .arg(kMaxBytes)
                           .toUtf8()
                       + settingsLines.toUtf8());
        settings.close();
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        RunUnderPamWrapper(m_process);
        m_process.start(DocServiceProgram(), {QStringLiteral("serve"), QStringLiteral("--config"), settings.fileName()});
        const QString url = m_folder + QStringLiteral("/url");
        if (!QTest::qWaitFor([&] { return QFile(url).size() > 0 || m_process.state() == QProcess::NotRunning; }, 10000))
            return QStringLiteral("the service did not start");
        QFile ready(url);
        if (!ready.open(QIODevice::ReadOnly))
            return QStringLiteral("the service stopped: %1").arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
        m_port = quint16(QUrl(QString::fromUtf8(ready.readAll().trimmed())).port());
        return {};
    }

    quint16 Port() const { return m_port; }
    QProcess &Process() { return m_process; }
    QString Filed() const { return m_folder + QStringLiteral("/store/integracion/1/2/3/VNmRetce/carta.pdf"); }
    qint64 LogSize() const { return QFileInfo(m_folder + QStringLiteral("/peticiones.jsonl")).size(); }
    QList<QJsonObject> LogFrom(qint64 offset) const
    {
        QFile log(m_folder + QStringLiteral("/peticiones.jsonl"));
        QList<QJsonObject> entries;
        if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
            return entries;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (!line.isEmpty())
                entries << QJsonDocument::fromJson(line).object();
        return entries;
    }

private:
    QString m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

// The answer to request, sent whole from address.
QByteArray ask(quint16 port, const char *from, const QByteArray &request)
{
    RawConnection connection(from, port);
    if (!connection.Connected() || !connection.Send(request))
        return {};
    return connection.ReadToEnd();
}

} // namespace

class tst_ServiceLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headBounds_data();
    void headBounds();
    void headerFloodIsCut();
    void bodyBounds_data();
    void bodyBounds();
    void drippingClientsStopNobody();
    void silentTlsClientsStopNobody();
    void throttleHoldsNoWorker();
    void garbageKeepsTheLogSmall();
    void stopWhileAClientDrips();

private:
    QTemporaryDir m_work;
    std::unique_ptr<Service> m_service;
};

void tst_ServiceLimits::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_service = std::make_unique<Service>(m_work.filePath(QStringLiteral("servicio")));
    const QString failure = m_service->Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(StatusOf(ask(m_service->Port(), "127.0.0.2", get("nombre", serviceAccount()))), 200);
}

void tst_ServiceLimits::headBounds_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QByteArray headers;
    for (int i = 0; i < 100; ++i)
        headers += "X-Relleno-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("a target above its bound") << get("nombre", "").replace("tabla=", "relleno=" + QByteArray(5000, 'a') + "&tabla=") << 414;
    QTest::newRow("too many headers") << get("nombre", headers) << 431;
    QTest::newRow("a header line above its bound") << get("nombre", "X-Relleno: " + QByteArray(9000, 'b') + "\r\n") << 431;
    QTest::newRow("the same, with good credentials") << get("nombre", serviceAccount() + headers) << 431;
}

// Refused before the credentials are looked at, and the connection closed.
void tst_ServiceLimits::headBounds()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    const QByteArray answer = ask(m_service->Port(), "127.0.0.2", request);
    QCOMPARE(StatusOf(answer), status);
    QCOMPARE(QJsonDocument::fromJson(BodyOf(answer)).object().value(QLatin1String("HayError")).toInt(), 1);
}

// Header lines without end, without credentials: the service answers and
// closes the connection once they pass its memory, while the client still
// sends (32 MiB at most, more than the sockets' buffers hold).
void tst_ServiceLimits::headerFloodIsCut()
{
    RawConnection flood("127.0.0.3", m_service->Port());
    QVERIFY(flood.Send("GET /v1/nombre?" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    QByteArray lines;
    for (int i = 0; i < 4096; ++i)
        lines += "X-A: " + QByteArray::number(i) + "\r\n";
    qint64 sent = 0;
    while (sent < kFlood && !flood.Readable(0) && flood.Send(lines))
        sent += lines.size();
    QVERIFY2(sent < kFlood, "the service read on past its memory");
    QCOMPARE(StatusOf(flood.ReadToEnd()), 431);
}

void tst_ServiceLimits::bodyBounds_data()
{
    QTest::addColumn<QByteArray>("credentials");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("status");
    QTest::newRow("chunked, past the limit") << approver() << true << 413;
    QTest::newRow("Content-Length past the limit, nothing sent") << approver() << false << 413;
    QTest::newRow("chunked, without credentials") << QByteArray() << true << 401;
    QTest::newRow("chunked, wrong password") << basic("jperez", "mala-clave-1") << true << 401;
}

// The answer comes while the client still sends (a chunked body that never
// ends, 32 MiB at most), the connection is closed and nothing is filed.
void tst_ServiceLimits::bodyBounds()
{
    QFETCH(QByteArray, credentials);
    QFETCH(bool, chunked);
    QFETCH(int, status);
    QFile::remove(m_service->Filed());
    RawConnection filing("127.0.0.2", m_service->Port());
    QVERIFY(filing.Send("POST /v1/integracion?" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + credentials
                        + "Content-Type: application/octet-stream\r\n"
                        + (chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                   : "Content-Length: " + QByteArray::number(50 * kMaxBytes) + "\r\n")
                        + "\r\n"));
    qint64 sent = 0;
    const QByteArray piece = chunk(64 * 1024);
    while (chunked && sent < kFlood && !filing.Readable(0) && filing.Send(piece))
        sent += piece.size();
    const QByteArray answer = filing.ReadToEnd();
    QCOMPARE(StatusOf(answer), status);
    QVERIFY2(sent < kFlood, "the service read on past the limit");
    QVERIFY(filing.ClosedWithin(5000));
    QVERIFY(!QFile::exists(m_service->Filed()));
}

// 64 connections from one address send a header line each 0.5 s, more than
// any pool of workers: a client from another address is served meanwhile,
// and each dripping connection is closed once its head's time is up.
void tst_ServiceLimits::drippingClientsStopNobody()
{
    std::vector<std::unique_ptr<RawConnection>> drips;
    for (int i = 0; i < 64; ++i) {
        drips.push_back(std::make_unique<RawConnection>("127.0.0.4", m_service->Port()));
        drips.back()->Send("GET /v1/nombre?" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    QByteArray served;
    std::thread good([&] { served = ask(m_service->Port(), "127.0.0.2", get("nombre", serviceAccount())); });
    int open = int(drips.size());
    for (int round = 0; round < 40 && open > 0; ++round) {
        open = 0;
        for (const auto &drip : drips)
            open += drip->Send("X-Goteo: " + QByteArray::number(round) + "\r\n") && !drip->Readable(0) ? 1 : 0;
        std::this_thread::sleep_for(500ms);
    }
    good.join();
    QCOMPARE(StatusOf(served), 200);
    QCOMPARE(open, 0);
}

// 64 connections from one address to the service over TLS that never start
// the handshake: each is closed once its head's time is up (the handshake
// is part of it), and a client from another address is served meanwhile.
void tst_ServiceLimits::silentTlsClientsStopNobody()
{
    const QString folder = m_work.filePath(QStringLiteral("tls"));
    QVERIFY(QDir().mkpath(folder));
    const QString failure = MakeTestCertificates(folder, QStringLiteral("127.0.0.1"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Service service(folder);
    const QString started = service.Start(QStringLiteral("tls-cert=%1/srv.pem\ntls-key=%1/srv.key\n").arg(folder));
    QVERIFY2(started.isEmpty(), qPrintable(started));

    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 64; ++i)
        silent.push_back(std::make_unique<RawConnection>("127.0.0.3", service.Port()));

    QSslSocket good;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(folder + QStringLiteral("/ca.pem")));
    good.setSslConfiguration(tls);
    QVERIFY(good.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    good.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.Port());
    QVERIFY2(good.waitForEncrypted(10000), qPrintable(good.errorString()));
    good.write(get("nombre", serviceAccount()));
    QByteArray answer;
    while (good.waitForReadyRead(10000))
        answer += good.readAll();
    QCOMPARE(StatusOf(answer), 200);

    int open = int(silent.size());
    for (int round = 0; round < 20 && open > 0; ++round) {
        open = 0;
        for (const auto &connection : silent)
            open += connection->ClosedWithin(0) ? 0 : 1;
        std::this_thread::sleep_for(500ms);
    }
    QCOMPARE(open, 0);
}

// 100 parallel wrong passwords from one address: each is answered at once
// (401 after a check, 429 with Retry-After without one, or the connection
// closed past the address's connections), the checks are no
// more than the throttle's schedule allows in the time taken, and a correct
// login from another address is served meanwhile.
void tst_ServiceLimits::throttleHoldsNoWorker()
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<QByteArray> answers(100);
    std::vector<std::thread> guesses;
    for (int i = 0; i < 100; ++i)
        guesses.emplace_back([&, i] {
            answers[size_t(i)] = ask(m_service->Port(), "127.0.0.5", get("nombre", basic("jperez", "adivina-" + QByteArray::number(i))));
        });
    const QByteArray correct = ask(m_service->Port(), "127.0.0.2", get("nombre", serviceAccount()));
    for (std::thread &guess : guesses)
        guess.join();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    QCOMPARE(StatusOf(correct), 200);

    int checks = 0;
    for (const QByteArray &answer : answers) {
        const int status = StatusOf(answer);
        // 0: closed at once, past the connections allowed to the address.
        QVERIFY2(status == 0 || status == 401 || status == 429, answer.constData());
        if (status == 429)
            QVERIFY2(HeaderOf(answer, "Retry-After").toInt() >= 1, answer.constData());
        else if (status == 401)
            ++checks;
    }
    // The schedule: two checks at once, then one after each wait of 250 ms, 500 ms, ...
    int allowed = 2;
    for (auto waited = 250ms, wait = 250ms; waited <= elapsed; wait = std::min(wait * 2, std::chrono::milliseconds(8000)), waited += wait)
        ++allowed;
    QVERIFY2(checks <= allowed, qPrintable(QStringLiteral("%1 password checks, %2 allowed").arg(checks).arg(allowed)));
}

// 1,000 refused requests from one address, each with a 6,000-character user
// name: the log takes a few lines and a summary, with the names cut.
void tst_ServiceLimits::garbageKeepsTheLogSmall()
{
    const qint64 before = m_service->LogSize();
    const QByteArray garbage = get("nombre", "Authorization: Basic " + (QByteArray(6000, 'u') + ':').toBase64() + "\r\n");
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(StatusOf(ask(m_service->Port(), "127.0.0.6", garbage)), 401);
    QCOMPARE(StatusOf(ask(m_service->Port(), "127.0.0.6", get("nombre", serviceAccount()))), 200);
    QVERIFY2(m_service->LogSize() - before < 64 * 1024, qPrintable(QString::number(m_service->LogSize() - before)));
    int omitted = 0;
    for (const QJsonObject &entry : m_service->LogFrom(before)) {
        QVERIFY(entry.value(QLatin1String("Usuario")).toString().size() <= 257);
        if (entry.value(QLatin1String("Direccion")).toString() == QLatin1String("127.0.0.6"))
            omitted += entry.value(QLatin1String("RechazosOmitidos")).toInt();
    }
    QVERIFY2(omitted > 900, qPrintable(QString::number(omitted)));
}

// SIGTERM while a client drips its head: the service is gone within a few
// head time-outs, however long the client would go on.
void tst_ServiceLimits::stopWhileAClientDrips()
{
    Service service(m_work.filePath(QStringLiteral("parada")));
    const QString failure = service.Start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A first request answered shows the service has taken the connection; then the next head drips.
    RawConnection drip("127.0.0.7", service.Port());
    QVERIFY(drip.Send(get("nombre", serviceAccount()).replace("Connection: close\r\n", "")));
    QVERIFY(drip.Readable(10000));
    QCOMPARE(StatusOf(drip.ReadAvailable()), 200);
    QVERIFY(drip.Send("GET /v1/nombre?" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    service.Process().terminate();
    for (int round = 0; round < 40 && service.Process().state() != QProcess::NotRunning; ++round) {
        drip.Send("X-Goteo: " + QByteArray::number(round) + "\r\n");
        service.Process().waitForFinished(500);
    }
    QCOMPARE(service.Process().state(), QProcess::NotRunning);
    QCOMPARE(service.Process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_ServiceLimits)
#include "tst_ServiceLimits.moc"
