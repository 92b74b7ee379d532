// The document service's settings file (--config): each key of its
// [docservice] section stands for the option of that name, an option on the
// command line overrides the key, and a missing file or a bad value stops the
// service with a message that names it.

#include "DocServiceTool.h"
#include "Exception.h"
#include "DocServiceAccount.h"
#include "PamProgram.h"
#include "THTTPrioClientObject.h"
#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTable = QStringLiteral("VNmRetce");

} // namespace

// A row writes its settings file, starts a service of its own in m_service and asks it for one
// document. Both stores hold a document under the same key but with different names, so the name
// that comes back tells which store the service opened. m_work outlives the rows, which is why
// cleanup() has to clear what one row leaves for the next.
class tst_ServiceSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void servesFromTheSettingsFile_data();
    void servesFromTheSettingsFile();
    void refusesBadSettings_data();
    void refusesBadSettings();

private:
    void put(const QString &store, const QString &name);
    QString writeSettings(const QString &lines);

    QTemporaryDir m_work;
    QProcess m_service;
};

// Prepares what the rows share: two stores with one document apiece and a folder that stands in
// for drive C:, holding the account section in Textos.ini. SetDriveRoot() comes last, when the
// tree behind the drive is already there.
void tst_ServiceSettings::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY2(QFile::exists(DocServiceProgram()), "ZELVANO_DOCSERVICE_PROGRAM names no program");
    for (const char *store : {"configurado", "ordenado"})
        QVERIFY(QDir(m_work.path()).mkpath(QLatin1String(store)));
    put(m_work.filePath(QStringLiteral("configurado")), QStringLiteral("del-archivo.pdf"));
    put(m_work.filePath(QStringLiteral("ordenado")), QStringLiteral("de-la-orden.pdf"));
    // The client reads under the host's service account.
    QVERIFY(QDir(m_work.path()).mkpath(QStringLiteral("c/VELBOR/Version")));
    QFile textos(m_work.filePath(QStringLiteral("c/VELBOR/Version/Textos.ini")));
    QVERIFY(textos.open(QIODevice::WriteOnly) && textos.write(DocServiceAccountSection().toUtf8()) > 0);
    SetDriveRoot(QLatin1Char('C'), m_work.filePath(QStringLiteral("c")));
}

// QtTest runs this after every data row, also after one that failed halfway, so a service left
// running is stopped here and not at the end of the test itself.
void tst_ServiceSettings::cleanup()
{
    if (m_service.state() != QProcess::NotRunning) {
        m_service.terminate();
        QVERIFY(m_service.waitForFinished(10000));
    }
    // The next row takes the existence of this file as the sign that its service is ready. A
    // leftover would end that wait at once and hand the client the address of the service just
    // stopped.
    QFile::remove(m_work.filePath(QStringLiteral("url")));
}

void tst_ServiceSettings::put(const QString &store, const QString &name)
{
    const QString source = m_work.filePath(name);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("documento") == 9);
    file.close();
    const QString putError = PutDocument(store, kTable, source);
    QVERIFY2(putError.isEmpty(), qPrintable(putError));
}

// Writes the settings to the one docservice.conf in m_work, replacing the previous row's, and
// returns its path, or a null string when the file can't be opened.
QString tst_ServiceSettings::writeSettings(const QString &lines)
{
    const QString path = m_work.filePath(QStringLiteral("docservice.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // WORK stands for the temporary folder, whose path differs in each run: "store=WORK/nada"
    // becomes that path followed by "/nada". The copy is needed because replace() changes the
    // string it is called on.
    file.write(QString(lines).replace(QLatin1String("WORK"), m_work.path()).toUtf8());
    return path;
}

void tst_ServiceSettings::servesFromTheSettingsFile_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("served"); // the name, or the client's error

    const QString file = QStringLiteral("; the service's settings\n[docservice]\nlisten=127.0.0.1\nport=0\n"
                                        "store=WORK/configurado\nready-file=WORK/url\n");
    QTest::newRow("the file's store") << file << QStringList() << "del-archivo.pdf";
    QTest::newRow("the command line's store")
        << file << QStringList{QStringLiteral("--store"), m_work.filePath(QStringLiteral("ordenado"))}
        << "de-la-orden.pdf";
    QTest::newRow("keys in any case, another section ignored")
        << QStringLiteral("[otro]\nstore=WORK/ordenado\n[DocService]\nPORT=0\nStore=WORK/configurado\n")
        << QStringList{QStringLiteral("--ready-file"), m_work.filePath(QStringLiteral("url"))} << "del-archivo.pdf";
    // Who may read: the host's account among others (in another case), or not at all.
    QTest::newRow("readers, a list") << file + QStringLiteral("readers=otra-cuenta, @lectores, ZELVANO-DOCS\n")
                                     << QStringList() << "del-archivo.pdf";
    QTest::newRow("readers, another account only")
        << file + QStringLiteral("readers=otra-cuenta\n") << QStringList()
        << "Error del servicio de documentos (HTTP 403): La cuenta zelvano-docs no tiene permiso para leer "
           "documentos en este servicio.";
}

void tst_ServiceSettings::servesFromTheSettingsFile()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, served);

    const QString url = m_work.filePath(QStringLiteral("url"));
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    RunUnderPamWrapper(m_service);
    m_service.start(DocServiceProgram(), QStringList{QStringLiteral("--config"), writeSettings(settings)} + arguments);
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(url) || m_service.state() == QProcess::NotRunning; }, 10000));
    QFile ready(url);
    QVERIFY2(ready.open(QIODevice::ReadOnly), "the service did not start");

    THTTPrioClientObject client;
    client.Peticion().Empresa = 1;
    client.Peticion().Empleado = 2;
    client.Peticion().Caso = 3;
    client.Peticion().Tabla = kTable;
    const QString key = QString::fromUtf8(ready.readAll().trimmed());
    if (!served.startsWith(QLatin1String("Error"))) {
        QCOMPARE(client.GetFileNameByKey(key), served);
        return;
    }
    try {
        client.GetFileNameByKey(key);
        QFAIL("the service named the document to an account it does not name");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), served);
    }
}

void tst_ServiceSettings::refusesBadSettings_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("error");

    QTest::newRow("no such file") << QString() << "WORK/no-existe.conf"
                                  << "No se encuentra el archivo de configuración WORK/no-existe.conf.";
    QTest::newRow("a port that is no number")
        << "[docservice]\nstore=WORK/configurado\nport=ochenta\n" << QString() << "Puerto no válido: \"ochenta\".";
    QTest::newRow("a store that is not there")
        << "[docservice]\nstore=WORK/nada\nport=0\n" << QString() << "No se encuentra la carpeta de documentos WORK/nada.";
    QTest::newRow("a size limit that is no number")
        << "[docservice]\nstore=WORK/configurado\nmax-bytes=-1\n" << QString() << "Tamaño máximo no válido: \"-1\".";
}

// A non-empty config column is used as the path itself and settings is ignored; otherwise the
// settings are written out first. That is how the first row can point to a file that doesn't
// exist.
void tst_ServiceSettings::refusesBadSettings()
{
    QFETCH(QString, settings);
    QFETCH(QString, config);
    QFETCH(QString, error);

    const QString path = config.isEmpty() ? writeSettings(settings) : QString(config).replace(QLatin1String("WORK"), m_work.path());
    QProcess service;
    service.start(DocServiceProgram(), {QStringLiteral("--config"), path});
    // The service must end by itself. One that accepted the bad value would go on listening, and
    // the wait would fail after ten seconds.
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitCode(), 1);
    // The whole of the error output is compared, so the message has to be the one thing printed
    // there, with the program's name before it.
    QCOMPARE(QString::fromUtf8(service.readAllStandardError()).trimmed(),
             QStringLiteral("zelvano-docservice: ") + QString(error).replace(QLatin1String("WORK"), m_work.path()));
}

QTEST_GUILESS_MAIN(tst_ServiceSettings)
#include "tst_ServiceSettings.moc"
