// A write killed with SIGKILL at any moment leaves the earlier state: a
// "put" killed before its temporary file exists, while it is half written and
// once it is whole but not yet renamed leaves the earlier document as the one
// the running service names and serves, never the temporary file; a service
// killed during a filing leaves the earlier filed copy. Started again, the
// service removes the temporary files the killed writers left.

#include "OwnDocService.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kPassword = QStringLiteral("clave-de-prueba-2");
constexpr qint64 kLarge = 96 * 1024 * 1024;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The temporary files of the folder (".zelvano-<hex>.tmp") and their sizes.
QMap<QString, qint64> temporaries(const QString &folder)
{
    QMap<QString, qint64> found;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (entry.fileName().startsWith(QLatin1String(".zelvano-")) && entry.fileName().endsWith(QLatin1String(".tmp")))
            found.insert(entry.fileName(), entry.size());
    return found;
}

// How far the write has gone when it is killed: the largest temporary file's size reaches this.
enum class Point { Started, Begun, Half, Whole };

bool reached(Point point, const QString &folder)
{
    const QList<qint64> sizes = temporaries(folder).values();
    const qint64 largest = sizes.isEmpty() ? -1 : *std::max_element(sizes.cbegin(), sizes.cend());
    switch (point) {
    case Point::Started:
        return true;
    case Point::Begun:
        return largest >= 0;
    case Point::Half:
        return largest >= kLarge / 2;
    case Point::Whole:
        return largest == kLarge;
    }
    return false;
}

// Spins (no sleep: the write takes a fraction of a second) until the point
// or the end of the writer; true when the point came first.
bool waitFor(Point point, const QString &folder, const std::function<bool()> &finished,
             const std::function<void()> &feed = {})
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (reached(point, folder))
            return true;
        if (finished())
            return false;
        if (feed)
            feed();
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Point)

class tst_KilledWrites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedPut_data();
    void killedPut();
    void killedFiling_data();
    void killedFiling();
    void leftoversRemovedAtStart();

private:
    // Kills a put of the large document as the case's upload under name at the point.
    void killPut(int caseNumber, const QString &name, Point point, bool &completed);

    // In the build folder, on a disk rather than a memory file system: the
    // flush of the whole file before its rename then takes long enough to
    // kill the writer in it.
    QTemporaryDir m_work{qEnvironmentVariable("ZELVANO_TEST_WORK_DIR") + QStringLiteral("/killed-XXXXXX")};
    std::unique_ptr<OwnDocService> m_service;
    QString m_large;
    QByteArray m_largeBytes;
    int m_caseNumber = 200;
};

void tst_KilledWrites::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_service = std::make_unique<OwnDocService>(m_work.path(), QList<OwnDocService::Account>{
        {QStringLiteral("zelvano-docs"), kPassword}, {QStringLiteral("jperez"), kPassword}});
    QVERIFY(m_service->Start({QStringLiteral("--filers"), QStringLiteral("jperez"), QStringLiteral("--max-bytes"),
                              QString::number(2 * kLarge)}));
    m_largeBytes.resize(kLarge);
    for (qint64 i = 0; i < kLarge; ++i)
        m_largeBytes[i] = char('A' + i % 23);
    m_large = m_work.filePath(QStringLiteral("grande.pdf"));
    QFile large(m_large);
    QVERIFY(large.open(QIODevice::WriteOnly) && large.write(m_largeBytes) == kLarge);
}

void tst_KilledWrites::killPut(int caseNumber, const QString &name, Point point, bool &completed)
{
    QProcess put;
    OwnDocService::PreparePut(put, m_service->Store(), caseNumber, name, m_large, 2 * kLarge);
    put.start();
    QVERIFY(put.waitForStarted());
    const QString folder = OwnDocService::CaseFolder(m_service->Store(), caseNumber);
    const bool inTime = waitFor(point, folder, [&] { return put.waitForFinished(0); });
    ::kill(pid_t(put.processId()), SIGKILL);
    QVERIFY(put.waitForFinished(10000));
    completed = put.exitStatus() == QProcess::NormalExit && put.exitCode() == 0;
    // A point the writer outran would test nothing.
    QVERIFY2(inTime || completed, "the put ended before the point without finishing");
    QVERIFY2(inTime, "the put finished before the point; the kill came too late");
}

void tst_KilledWrites::killedPut_data()
{
    QTest::addColumn<Point>("point");
    QTest::addColumn<QString>("name");
    const QList<std::pair<const char *, Point>> at = {{"just started", Point::Started},
                                                      {"temporary file begun", Point::Begun},
                                                      {"half written", Point::Half},
                                                      {"all written, not yet renamed", Point::Whole}};
    for (const char *name : {"cedula.pdf", "nueva.pdf"})
        for (const auto &[label, point] : at)
            QTest::addRow("%s, %s", name, label) << point << QString::fromLatin1(name);
}

void tst_KilledWrites::killedPut()
{
    QFETCH(Point, point);
    QFETCH(QString, name);
    const int caseNumber = ++m_caseNumber;
    const QByteArray earlier = "DOCUMENTO-ANTERIOR-" + QByteArray::number(caseNumber);
    const QString putError = m_service->Put(caseNumber, QStringLiteral("cedula.pdf"), earlier);
    QVERIFY2(putError.isEmpty(), qPrintable(putError));

    bool completed = false;
    killPut(caseNumber, name, point, completed);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!completed);
    const HttpAnswer nameAnswer = m_service->Send("GET", "nombre", caseNumber, QStringLiteral("zelvano-docs"), kPassword);
    QCOMPARE(nameAnswer.status, 200);
    QCOMPARE(nameAnswer.json().value(QLatin1String("Nombre")).toString(), QStringLiteral("cedula.pdf"));
    const HttpAnswer fileAnswer = m_service->Send("GET", "archivo", caseNumber, QStringLiteral("zelvano-docs"), kPassword);
    QCOMPARE(fileAnswer.status, 200);
    QCOMPARE(fileAnswer.body, earlier);
}

void tst_KilledWrites::killedFiling_data()
{
    QTest::addColumn<Point>("point");
    QTest::newRow("temporary file begun") << Point::Begun;
    QTest::newRow("half written") << Point::Half;
    QTest::newRow("all written, not yet renamed") << Point::Whole;
}

void tst_KilledWrites::killedFiling()
{
    QFETCH(Point, point);
    const int caseNumber = ++m_caseNumber;
    const QString putError = m_service->Put(caseNumber, QStringLiteral("cedula.pdf"), "CARGADO");
    QVERIFY2(putError.isEmpty(), qPrintable(putError));
    const QByteArray first = "PRIMERA-COPIA-" + QByteArray::number(caseNumber);
    QCOMPARE(m_service->Send("POST", "integracion", caseNumber, QStringLiteral("jperez"), kPassword, first).status, 200);
    const QString folder = OwnDocService::CaseFolder(m_service->Integration(), caseNumber);
    QCOMPARE(readAll(folder + QStringLiteral("/cedula.pdf")), first);

    // The large filing, its body fed while the folder is watched.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_service->Port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("POST /v1/integracion?empresa=1&empleado=2&caso=" + QByteArray::number(caseNumber)
                 + "&tabla=VNmRetce HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Basic "
                 + (QStringLiteral("jperez:") + kPassword).toUtf8().toBase64()
                 + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(kLarge)
                 + "\r\n\r\n");
    socket.write(m_largeBytes);
    const bool inTime = waitFor(
        point, folder,
        [&] { return socket.state() != QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0; },
        [&] { socket.waitForBytesWritten(1); });
    QVERIFY2(inTime, "the filing answered before the point");
    m_service->Kill();

    QCOMPARE(readAll(folder + QStringLiteral("/cedula.pdf")), first);
    QVERIFY(!temporaries(folder).isEmpty());
    QVERIFY(m_service->Start({QStringLiteral("--filers"), QStringLiteral("jperez"), QStringLiteral("--max-bytes"),
                              QString::number(2 * kLarge)}));
    QCOMPARE(temporaries(folder), (QMap<QString, qint64>()));
    QCOMPARE(readAll(folder + QStringLiteral("/cedula.pdf")), first);
}

void tst_KilledWrites::leftoversRemovedAtStart()
{
    const int caseNumber = ++m_caseNumber;
    const QString putError = m_service->Put(caseNumber, QStringLiteral("cedula.pdf"), "ANTERIOR");
    QVERIFY2(putError.isEmpty(), qPrintable(putError));
    bool completed = false;
    killPut(caseNumber, QStringLiteral("cedula.pdf"), Point::Half, completed);
    const QString folder = OwnDocService::CaseFolder(m_service->Store(), caseNumber);
    QVERIFY(!temporaries(folder).isEmpty());

    m_service->Kill();
    QVERIFY(m_service->Start({QStringLiteral("--filers"), QStringLiteral("jperez")}));
    QCOMPARE(temporaries(folder), (QMap<QString, qint64>()));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cedula.pdf")});
    QCOMPARE(m_service->Send("GET", "archivo", caseNumber, QStringLiteral("zelvano-docs"), kPassword).body, QByteArray("ANTERIOR"));
}

QTEST_GUILESS_MAIN(tst_KilledWrites)
#include "tst_KilledWrites.moc"
