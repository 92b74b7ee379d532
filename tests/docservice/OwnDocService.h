#pragma once

// A document service of the test's own, with accounts of the test's own: PAM
// answered by pam_wrapper and pam_matrix from its password file, and the
// system's name service (users and their groups) by nss_wrapper from its
// passwd and group files, nothing in /etc. Its requests are sent as raw
// HTTP/1.1, as anyone on its network could send them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/types.h>

struct HttpAnswer
{
    int status = 0;
    QByteArray body;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

class OwnDocService
{
public:
    struct Account
    {
        QString user;
        QString password;
    };

    // folder receives the store, the PAM and NSS files, the URL file and the
    // request log; passwd and group are nss_wrapper's files, in /etc's format.
    OwnDocService(const QString &folder, const QList<Account> &accounts, const QByteArray &passwd = {},
                  const QByteArray &group = {})
        : m_folder(folder)
    {
        QDir(m_folder).mkpath(QStringLiteral("store/integracion"));
        QDir(m_folder).mkpath(QStringLiteral("pam/services"));
        QByteArray passdb;
        for (const Account &account : accounts)
            for (const QString &user : {QStringLiteral("QUENDARIS\\") + account.user, account.user})
                passdb += (user + QLatin1Char(':') + account.password + QStringLiteral(":zelvano\n")).toUtf8();
        write(QStringLiteral("pam/passdb"), passdb);
        const QString matrix = qEnvironmentVariable("ZELVANO_TEST_PAM_MATRIX");
        for (const char *service : {"zelvano", "other"})
            write(QStringLiteral("pam/services/") + QLatin1String(service),
                  QStringLiteral("auth required %1 passdb=%2\naccount required %1 passdb=%2\n")
                      .arg(matrix, file(QStringLiteral("pam/passdb")))
                      .toUtf8());
        write(QStringLiteral("passwd"), passwd);
        write(QStringLiteral("group"), group);
    }

    ~OwnDocService() { Kill(); }

    // Starts "serve" with options; true once it listens.
    bool Start(const QStringList &options)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), environment.value(QStringLiteral("ZELVANO_TEST_PAM_PRELOAD"))
                                                             + QLatin1Char(' ')
                                                             + environment.value(QStringLiteral("ZELVANO_TEST_NSS_PRELOAD")));
        environment.insert(QStringLiteral("PAM_WRAPPER"), QStringLiteral("1"));
        // As the shared set-up does (tests/services/DocService.cmake).
        environment.insert(QStringLiteral("PAM_WRAPPER_KEEP_DIR"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PAM_WRAPPER_SERVICE_DIR"), file(QStringLiteral("pam/services")));
        environment.insert(QStringLiteral("ZELVANO_PAM_SERVICE"), QStringLiteral("zelvano"));
        environment.insert(QStringLiteral("NSS_WRAPPER_PASSWD"), file(QStringLiteral("passwd")));
        environment.insert(QStringLiteral("NSS_WRAPPER_GROUP"), file(QStringLiteral("group")));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString ready = file(QStringLiteral("url"));
        QFile::remove(ready);
        m_process.start(qEnvironmentVariable("ZELVANO_DOCSERVICE_PROGRAM"),
                        QStringList{QStringLiteral("serve"), QStringLiteral("--store"), Store(), QStringLiteral("--port"),
                                    QStringLiteral("0"), QStringLiteral("--ready-file"), ready,
                                    QStringLiteral("--request-log"), RequestLog()}
                            + options);
        if (!QTest::qWaitFor([&] { return QFileInfo(ready).size() > 0 || m_process.state() == QProcess::NotRunning; },
                             10000))
            return false;
        QFile url(ready);
        if (!url.open(QIODevice::ReadOnly))
            return false;
        m_port = quint16(QUrl(QString::fromUtf8(url.readAll()).trimmed()).port());
        return m_port > 0;
    }

    // A real SIGKILL: the service ends wherever it was.
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

    quint16 Port() const { return m_port; }
    QString Store() const { return file(QStringLiteral("store")); }
    QString Integration() const { return file(QStringLiteral("store/integracion")); }
    QString RequestLog() const { return file(QStringLiteral("peticiones.jsonl")); }

    // The request log's entries for the case.
    QList<QJsonObject> Logged(int caseNumber) const
    {
        QFile log(RequestLog());
        QList<QJsonObject> entries;
        if (!log.open(QIODevice::ReadOnly))
            return entries;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QLatin1String("Caso")).toInt() == caseNumber)
                entries << entry;
        }
        return entries;
    }

    // method /v1/operation for company 1, employee 2 and the case, as user:password.
    HttpAnswer Send(const QByteArray &method, const QByteArray &operation, int caseNumber, const QString &user,
                    const QString &password, const QByteArray &body = {}) const
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForConnected(5000))
            return {};
        QByteArray request = method + " /v1/" + operation + "?empresa=1&empleado=2&caso=" + QByteArray::number(caseNumber)
                             + "&tabla=VNmRetce HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             + "Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()
                             + "\r\n";
        if (method == "POST")
            request += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size())
                       + "\r\n";
        socket.write(request + "\r\n" + body);
        QByteArray raw;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(60000))
            raw += socket.readAll();
        raw += socket.readAll();
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0)
            return {};
        return {raw.left(raw.indexOf("\r\n")).split(' ').value(1).toInt(), raw.mid(end + 4)};
    }

    // The "put" tool's process for the case, not yet started.
    static void PreparePut(QProcess &tool, const QString &store, int caseNumber, const QString &name, const QString &source,
                           qint64 maxBytes = 20 * 1024 * 1024)
    {
        tool.setProgram(qEnvironmentVariable("ZELVANO_DOCSERVICE_PROGRAM"));
        tool.setArguments({QStringLiteral("put"), QStringLiteral("--store"), store, QStringLiteral("--empresa"),
                           QStringLiteral("1"), QStringLiteral("--empleado"), QStringLiteral("2"),
                           QStringLiteral("--caso"), QString::number(caseNumber), QStringLiteral("--tabla"),
                           QStringLiteral("VNmRetce"), QStringLiteral("--nombre"), name,
                           QStringLiteral("--max-bytes"), QString::number(maxBytes), source});
    }

    // Puts bytes as the case's upload under name; empty when it worked.
    QString Put(int caseNumber, const QString &name, const QByteArray &bytes) const
    {
        const QString source = file(QStringLiteral("origen"));
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return QStringLiteral("cannot write %1").arg(source);
        out.close();
        QProcess tool;
        PreparePut(tool, Store(), caseNumber, name, source);
        tool.start();
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            return QStringLiteral("put failed: %1").arg(QString::fromLocal8Bit(tool.readAllStandardError()));
        return {};
    }

    // The case's folder in the uploads or the integration tree.
    static QString CaseFolder(const QString &root, int caseNumber)
    {
        return QStringLiteral("%1/1/2/%2/VNmRetce").arg(root).arg(caseNumber);
    }

private:
    QString file(const QString &name) const { return QDir(m_folder).filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile out(file(name));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(out.write(bytes) == bytes.size());
    }

    QString m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};
