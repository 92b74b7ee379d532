// The document service and its client off loopback, in a network namespace
// of its own (tests/services/netns.sh gives its loopback interface the
// non-loopback address ZELVANO_TEST_ADDRESS; nothing leaves it). The service
// does not listen there without TLS; over HTTPS the client reads and files
// when it trusts the service's authority and refuses the service otherwise;
// over plain HTTP it sends nothing.

#include "DocServiceAccount.h"
#include "Exception.h"
#include "PamProgram.h"
#include "TestCertificates.h"
#include "THTTPrioClientObject.h"
#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kCompany = 903;

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

class tst_OffLoopback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noPlainListening();
    void https_data();
    void https();
    void noPlainHttp();

private:
    void fill(THTTPrioClientObject &client) const;
    QString address() const { return env("ZELVANO_TEST_ADDRESS"); }

    // Holds the store, the certificates, the ready file and the folder that stands for drive C. It
    // is declared before m_service so that it is destroyed after it, and the folder outlives the
    // process that works in it.
    QTemporaryDir m_work;
    QProcess m_service;
    QString m_url;
};

void tst_OffLoopback::initTestCase()
{
    QVERIFY(m_work.isValid());
    const QString store = m_work.filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(store) && QDir().mkpath(m_work.filePath(QStringLiteral("c/VELBOR/Version"))));
    const QString failure = MakeTestCertificates(m_work.path(), address());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QFile document(m_work.filePath(QStringLiteral("cert.pdf")));
    QVERIFY(document.open(QIODevice::WriteOnly) && document.write("fuera de loopback") > 0);
    document.close();
    QProcess put;
    put.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
              {QStringLiteral("put"), QStringLiteral("--store"), store, QStringLiteral("--empresa"),
               QString::number(kCompany), QStringLiteral("--empleado"), QStringLiteral("123"),
               QStringLiteral("--caso"), QStringLiteral("1"), QStringLiteral("--tabla"), QStringLiteral("VNmRetce"),
               document.fileName()});
    QVERIFY(put.waitForFinished(10000) && put.exitCode() == 0);

    const QString ready = m_work.filePath(QStringLiteral("url"));
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    RunUnderPamWrapper(m_service);
    m_service.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
                    {QStringLiteral("serve"), QStringLiteral("--store"), store, QStringLiteral("--listen"), address(),
                     QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--tls-cert"),
                     m_work.filePath(QStringLiteral("srv.pem")), QStringLiteral("--tls-key"),
                     m_work.filePath(QStringLiteral("srv.key")), QStringLiteral("--ready-file"), ready,
                     QStringLiteral("--filers"), env("ZELVANO_TEST_WINDOWS_USER")});
    QVERIFY(QTest::qWaitFor([&] { return QFile(ready).size() > 0; }, 10000));
    QFile url(ready);
    QVERIFY(url.open(QIODevice::ReadOnly));
    m_url = QString::fromUtf8(url.readAll()).trimmed();
    QVERIFY2(m_url.startsWith(QStringLiteral("https://%1:").arg(address())), qPrintable(m_url));

    SetDriveRoot(QLatin1Char('C'), m_work.filePath(QStringLiteral("c")));
    QFile textos(m_work.filePath(QStringLiteral("c/VELBOR/Version/Textos.ini")));
    QVERIFY(textos.open(QIODevice::WriteOnly) && textos.write(DocServiceAccountSection().toUtf8()) > 0);
}

void tst_OffLoopback::cleanupTestCase()
{
    m_service.terminate();
    m_service.waitForFinished(5000);
}

void tst_OffLoopback::fill(THTTPrioClientObject &client) const
{
    client.Peticion().Empresa = kCompany;
    client.Peticion().Empleado = 123;
    client.Peticion().Caso = 1;
    client.Peticion().Tabla = QStringLiteral("VNmRetce");
    client.Peticion().Usuario = env("ZELVANO_TEST_WINDOWS_USER");
    client.Peticion().Clave = env("ZELVANO_TEST_WINDOWS_PASSWORD");
}

void tst_OffLoopback::noPlainListening()
{
    QProcess service;
    // Given no certificate options, the program must end by itself with code 1; if it listened
    // instead, the wait below would run out. Port 0 rules out a clash with the service already
    // running, so the port cannot be the reason for the refusal.
    service.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
                  {QStringLiteral("serve"), QStringLiteral("--store"), m_work.filePath(QStringLiteral("store")),
                   QStringLiteral("--listen"), address(), QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(service.readAllStandardError()).trimmed(),
             QStringLiteral("zelvano-docservice: El servicio de documentos no escucha sin cifrar en %1: fuera de "
                            "la interfaz local (127.0.0.1) requiere TLS, indique --tls-cert y --tls-key.")
                 .arg(address()));
}

void tst_OffLoopback::https_data()
{
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QString>("error"); // empty: read and filed
    QTest::newRow("authority trusted") << true << "";
    QTest::newRow("authority not trusted") << false
                                           << ": certificado del servidor no válido (unable to get local issuer certificate)";
}

void tst_OffLoopback::https()
{
    QFETCH(bool, trustCa);
    QFETCH(QString, error);
    // Both branches set the state explicitly, so neither the previous row nor the caller's
    // environment decides whether the authority is trusted.
    if (trustCa)
        qputenv("ZELVANO_DOCSERVICE_CA_FILE", QFile::encodeName(m_work.filePath(QStringLiteral("ca.pem"))));
    else
        qunsetenv("ZELVANO_DOCSERVICE_CA_FILE");
    THTTPrioClientObject client;
    fill(client);
    try {
        QCOMPARE(client.GetFileUploadByKey(m_url), QByteArray("fuera de loopback"));
        client.LoadInIntegrationServer("firmado", m_url);
        // Reached only when both the read and the filing returned without throwing, which the row
        // with an expected error must not allow.
        QVERIFY2(error.isEmpty(), "an unverified server was accepted");
        QCOMPARE(client.Respuesta().HayError, 0);
    } catch (const Exception &e) {
        QVERIFY2(!error.isEmpty() && e.Message().contains(error), qPrintable(e.Message()));
    }
    qunsetenv("ZELVANO_DOCSERVICE_CA_FILE");
}

void tst_OffLoopback::noPlainHttp()
{
    // Only the scheme changes; address and port remain those of the running service, so the
    // refusal comes from the missing encryption and not from an unreachable host.
    const QString plain = QString(m_url).replace(QLatin1String("https://"), QLatin1String("http://"));
    THTTPrioClientObject client;
    fill(client);
    try {
        client.GetFileUploadByKey(plain);
        QFAIL("credentials went over plain HTTP");
    } catch (const Exception &e) {
        // Compares only the start of the message; what follows the address is left open.
        QVERIFY2(e.Message().startsWith(QStringLiteral("Las credenciales no se envían sin cifrar a %1: ").arg(address())),
                 qPrintable(e.Message()));
    }
}

QTEST_GUILESS_MAIN(tst_OffLoopback)
#include "tst_OffLoopback.moc"
