#pragma once

// What a mail-service test runs in: the application object (its tag is the
// company code), the request data module on a connection to the real
// application server with a fresh database holding the demo data, drive C:
// in a temporary folder for Textos.ini, and the records that the run's SMTP
// server keeps of every session since the test began.

#include "ServerFixture.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

class SDCOMConnection;
class TApplication;
class TDtmCorreo;
class TDtmZelvano;

class MailServiceFixture
{
public:
    MailServiceFixture();
    ~MailServiceFixture();

    // Once per test program: the application object and the data module.
    void start();
    // Before each test: database, connection, drive C: and the server records.
    void reset();
    // After each test: waits until the server has seen every session of the
    // test closed and checks they ended with QUIT (or did not, for a broken
    // one); no log line of the test carried the mailbox password.
    void verifyClosed(bool quitExpected);
    void finish();

    void exec(const QString &sql, const QVariantList &values = {});
    // The rows of a query, each a map from upper-case column name to value.
    QList<QVariantMap> rows(const QString &sql) const;
    // C:\VELBOR\Version\Textos.ini with this text.
    void writeIni(const QString &text);
    // A "[CORREO]" section with the keys in this order; a null value leaves
    // the key out, an empty one writes "KEY=".
    static QString mailSection(const QList<QPair<QString, QString>> &keys);

    // The mail service under test, on the fixture's data module.
    TDtmCorreo &mail() const { return *m_mail; }
    // The data module it works through.
    TDtmZelvano &dataModule() const { return *m_dataModule; }

    QString host() const { return m_host; }
    QString port(const QString &listener) const;   // "PLAIN", "STARTTLS", "HELOONLY"
    QString closedPort() const;
    QString testCa() const { return m_ca; }
    QString smtpUser() const { return m_user; }
    QString smtpPassword() const { return m_password; }

    // A user of company 1 whose mailbox the test server accepts for login.
    static QString senderCode() { return QStringLiteral("BUZON"); }
    void addSender(const QString &name);

    // The sessions recorded so far are left out of what follows (a restarted
    // server's own probes of its listeners).
    void forgetRecords();
    // The server's records of the sessions opened since reset(), oldest first.
    QList<QJsonObject> connections() const;
    QList<QJsonObject> messages() const;
    // A message record's envelope recipients.
    static QStringList recipientsOf(const QJsonObject &message)
    {
        return message.value(u"rcpt_tos").toVariant().toStringList();
    }

private:
    QList<QJsonObject> records(const QString &folder) const;

    ServerFixture m_server;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TDtmZelvano> m_dataModule;
    std::unique_ptr<TDtmCorreo> m_mail;
    std::unique_ptr<SDCOMConnection> m_connection;
    std::unique_ptr<QTemporaryDir> m_drive;
    QString m_host;
    QString m_ca;
    QString m_user;
    QString m_password;
    QString m_output;
    int m_firstRecord = 0;
};
