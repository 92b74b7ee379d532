// The mail-service tests' surroundings.

#include "MailServiceFixture.h"

#include "DCorreos.h"
#include "DZelvano.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TTlsHandler.h"
#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QTcpServer>
#include <QTest>

namespace {

// Every log line of the test program, checked for secrets.
QMutex logMutex;
// The list is created at first use. Callers hold logMutex for as long as they use the reference,
// because messages can arrive from any thread.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;

// Stores the line and passes it on to the handler that was there before. The lock is released
// first, so that handler may log something itself without waiting for a mutex its own thread
// holds.
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        logLines() += message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Takes the session number from either kind of record name: "12.json" and "12-3.json" both give
// 12. A name that does not start with a number gives 0.
int recordId(const QString &fileName)
{
    return fileName.section(u'-', 0, 0).section(u'.', 0, 0).toInt();
}

} // namespace

MailServiceFixture::MailServiceFixture() = default;
MailServiceFixture::~MailServiceFixture() = default;

void MailServiceFixture::start()
{
    m_host = qEnvironmentVariable("ZELVANO_SMTP_HOST");
    m_ca = qEnvironmentVariable("ZELVANO_SMTP_TEST_CA");
    m_user = qEnvironmentVariable("ZELVANO_SMTP_USER");
    m_password = qEnvironmentVariable("ZELVANO_SMTP_PASSWORD");
    m_output = qEnvironmentVariable("ZELVANO_SMTP_OUTPUT");
    QVERIFY2(!m_output.isEmpty() && QFile::exists(m_ca), "run through ctest: the smtp fixture sets the server up");
    previousHandler = qInstallMessageHandler(recordLog);
    m_application = std::make_unique<TApplication>();
    m_dataModule = std::make_unique<TDtmZelvano>();
    DtmZelvano = m_dataModule.get();
    m_mail = std::make_unique<TDtmCorreo>(*m_dataModule);
}

void MailServiceFixture::finish()
{
    DtmZelvano = nullptr;
    m_mail.reset();
    m_dataModule.reset();
    m_connection.reset();
    m_application.reset();
    qInstallMessageHandler(previousHandler);
}

void MailServiceFixture::reset()
{
    qunsetenv(TTlsHandler::CaFileVariable());
    {
        QMutexLocker lock(&logMutex);
        logLines().clear();
    }
    m_application->Tag = 1;
    m_dataModule->setRemoteServer(nullptr);
    m_connection.reset();
    m_server.reset();
    m_connection = m_server.connect();
    m_dataModule->setRemoteServer(m_connection.get());

    m_drive = std::make_unique<QTemporaryDir>();
    QVERIFY(m_drive->isValid());
    SetDriveRoot(u'C', m_drive->path());

    forgetRecords();
}

void MailServiceFixture::forgetRecords()
{
    m_firstRecord = 0;
    for (const QString &name : QDir(m_output + QStringLiteral("/connections")).entryList(QDir::Files))
        m_firstRecord = qMax(m_firstRecord, recordId(name));
    ++m_firstRecord;
}

void MailServiceFixture::verifyClosed(bool quitExpected)
{
    QList<QJsonObject> open;
    // The expression is evaluated again on each round, so the files are read afresh until no
    // session is left open, for at most five seconds. With no session at all it passes at once.
    QTRY_VERIFY_WITH_TIMEOUT(
        (open = connections(), open.erase(std::remove_if(open.begin(), open.end(), [](const QJsonObject &c) {
             return c.value(u"closed").toBool();
         }), open.end()), open.isEmpty()),
        5000);
    for (const QJsonObject &c : connections())
        QVERIFY2(c.value(u"quit").toBool() == quitExpected,
                 qPrintable(QStringLiteral("session %1: QUIT %2").arg(c.value(u"id").toInt())
                                .arg(quitExpected ? "expected" : "not expected")));
    QMutexLocker lock(&logMutex);
    for (const QString &line : std::as_const(logLines())) {
        // An empty password would be found in any line, so the variable has to be set.
        QVERIFY2(!line.contains(m_password), "the mailbox password reached the log");
        QVERIFY2(!line.contains(QLatin1String("Buzon.2024")), "the mailbox password reached the log");
    }
}

void MailServiceFixture::exec(const QString &sql, const QVariantList &values)
{
    m_server.exec(*m_connection, sql, values);
}

QList<QVariantMap> MailServiceFixture::rows(const QString &sql) const
{
    return m_server.rows(*m_connection, sql);
}

void MailServiceFixture::writeIni(const QString &text)
{
    const QString folder = m_drive->filePath(QStringLiteral("VELBOR/Version"));
    QVERIFY(QDir().mkpath(folder));
    // Truncated on opening, so a later call replaces the whole text.
    QFile file(folder + QStringLiteral("/Textos.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString MailServiceFixture::mailSection(const QList<QPair<QString, QString>> &keys)
{
    QString text = QStringLiteral("[GENERAL]\r\nVERSION=5\r\n\r\n[CORREO]\r\n");
    for (const auto &key : keys) {
        if (!key.second.isNull())
            text += key.first + u'=' + key.second + QStringLiteral("\r\n");
    }
    return text;
}

QString MailServiceFixture::port(const QString &listener) const
{
    return qEnvironmentVariable(qPrintable(QStringLiteral("ZELVANO_SMTP_PORT_") + listener));
}

// Listening without a port number makes the system pick a free one. The probe stops listening when
// it goes out of scope, so a connection to the returned port finds no listener. If listening
// fails, port 1 is returned.
QString MailServiceFixture::closedPort() const
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return QStringLiteral("1");
    return QString::number(probe.serverPort());
}

// Stores the mailbox account read by start(). The values are bound in the order of the list, so it
// must match :A to :D.
void MailServiceFixture::addSender(const QString &name)
{
    exec(QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, USU_MBOX, PAS_MBOX, COD_EMPL, USU_WIND, COD_EMPR)"
                        " VALUES (:A, :B, :C, :D, NULL, NULL, 1)"),
         {senderCode(), name, m_user, m_password});
}

// Returns the records of this test's sessions in numeric order; by name alone "10.json" would come
// before "9.json". A file whose JSON is still incomplete yields an empty object, which
// verifyClosed() takes for an open session and reads again.
QList<QJsonObject> MailServiceFixture::records(const QString &folder) const
{
    QList<QPair<QString, QJsonObject>> found;
    const QDir dir(m_output + u'/' + folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (recordId(name) < m_firstRecord)
            continue;
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found += {name, QJsonDocument::fromJson(file.readAll()).object()};
    }
    // "<session>.json" and "<session>-<n>.json": by session, then by message.
    const auto key = [](const QString &name) {
        // "12-3.json" gives (12, 3). "12.json" has no second part and gives (12, 0), which puts it
        // before the numbered ones.
        return std::pair(recordId(name), name.section(u'.', 0, 0).section(u'-', 1, 1).toInt());
    };
    std::sort(found.begin(), found.end(), [&](const auto &a, const auto &b) { return key(a.first) < key(b.first); });
    QList<QJsonObject> result;
    for (const auto &r : found)
        result += r.second;
    return result;
}

QList<QJsonObject> MailServiceFixture::connections() const
{
    return records(QStringLiteral("connections"));
}

QList<QJsonObject> MailServiceFixture::messages() const
{
    return records(QStringLiteral("messages"));
}
