// A stop of the document service (SIGTERM, as systemctl stop and restart send
// it) while a filing is in flight: the service stops accepting, finishes the
// filing, answers it and only then exits. The request holds the body back
// until the service has taken its headers (Expect: 100-continue) and has
// stopped listening. What the service prints (the journal's part under
// systemd) and its request log never hold the password.

#include "DocServiceTool.h"
#include "PamProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString kTable = QStringLiteral("VNmRetce");

// Tells whether something takes a connection on the loopback port within a second. The probe sends
// nothing and closes when it goes out of scope.
bool accepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(1000);
}

} // namespace

class tst_ServiceStop : public QObject
{
    Q_OBJECT

private slots:
    void stopFinishesTheFilingInFlight();
};

void tst_ServiceStop::stopFinishesTheFilingInFlight()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString store = work.filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(store));
    const QString source = work.filePath(QStringLiteral("carta.pdf"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("cargado") == 7);
    file.close();
    const QString putError = PutDocument(store, kTable, source);
    QVERIFY2(putError.isEmpty(), qPrintable(putError));

    const QString ready = work.filePath(QStringLiteral("url"));
    QProcess service;
    const QString requestLog = work.filePath(QStringLiteral("peticiones.jsonl"));
    service.setProcessChannelMode(QProcess::MergedChannels);
    RunUnderPamWrapper(service);
    service.start(DocServiceProgram(), {QStringLiteral("--store"), store, QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--ready-file"), ready, QStringLiteral("--request-log"), requestLog,
                              QStringLiteral("--filers"), qEnvironmentVariable("ZELVANO_TEST_WINDOWS_USER")});
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ready) || service.state() == QProcess::NotRunning; }, 10000));
    QFile url(ready);
    QVERIFY2(url.open(QIODevice::ReadOnly), "the service did not start");
    const quint16 port = quint16(QUrl(QString::fromUtf8(url.readAll().trimmed())).port());

    const QByteArray body(64 * 1024, 'd');
    const QByteArray password = qgetenv("ZELVANO_TEST_WINDOWS_PASSWORD");
    QVERIFY(!password.isEmpty());
    const QByteArray credentials = (qgetenv("ZELVANO_TEST_WINDOWS_USER") + ':' + password).toBase64();
    QTcpSocket filing;
    filing.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(filing.waitForConnected(5000));
    filing.write("POST /v1/integracion?empresa=1&empleado=2&caso=3&tabla=VNmRetce HTTP/1.1\r\n"
                 "Host: 127.0.0.1\r\nAuthorization: Basic " + credentials + "\r\n"
                 "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n");
    QVERIFY(filing.waitForBytesWritten(5000));
    QVERIFY2(filing.waitForReadyRead(5000), "the service did not take the request's headers");
    QVERIFY(filing.readAll().startsWith("HTTP/1.1 100 Continue"));

    service.terminate();
    QVERIFY2(QTest::qWaitFor([&] { return !accepts(port); }, 10000), "the service kept listening after SIGTERM");
    QCOMPARE(service.state(), QProcess::Running);

    filing.write(body);
    QVERIFY(filing.waitForBytesWritten(5000));
    QByteArray answer;
    while (filing.waitForReadyRead(10000))
        answer += filing.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY2(answer.contains("\"HayError\":0"), answer.constData());
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);

    QFile filed(QStringLiteral("%1/integracion/1/2/3/%2/carta.pdf").arg(store, kTable));
    QVERIFY2(filed.open(QIODevice::ReadOnly), qPrintable(filed.fileName()));
    QCOMPARE(filed.readAll(), body);

    const QByteArray printed = service.readAll();
    QVERIFY2(printed.contains("escuchando en"), printed.constData());
    QFile log(requestLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY2(logged.contains("\"integracion\""), logged.constData());
    for (const QByteArray &written : {printed, logged}) {
        QVERIFY2(!written.contains(password), written.constData());
        QVERIFY2(!written.contains(credentials), written.constData());
    }
}

QTEST_GUILESS_MAIN(tst_ServiceStop)
#include "tst_ServiceStop.moc"
