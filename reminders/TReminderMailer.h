#pragma once

// The reminders' SMTP session: the mailbox of the sending user (GN_USUAR, the
// display name replaced by the company's NOM_MAIL variable where it is set,
// as the decision notices read theirs), and the client set up from section
// CORREO of Textos.ini as every sender sets it up (SmtpSetup.h), when it is
// made, so that a bad setting stops the run before any reminder is taken. It
// connects at the first message; once a connection fails or breaks, every later
// message of the run fails with that reason at once, so a server that is
// down costs the run one wait, not one per responsible.

#include "TSmtpClient.h"
#include "TTlsHandler.h"

#include <QHash>
#include <QString>

class TReminderDatabase;
struct TMailSettings;
struct TReminderText;

class TReminderMailer
{
public:
    // Reads the sender's mailbox and sets the client up; raises Exception
    // when the mailbox has neither account nor password, SERVIDOR is blank
    // or TIMEOUT is not valid.
    TReminderMailer(TReminderDatabase &database, const QString &senderCode, const TMailSettings &settings);
    ~TReminderMailer();
    TReminderMailer(const TReminderMailer &) = delete;
    TReminderMailer &operator=(const TReminderMailer &) = delete;

    // One message to the address list; raises the connection's or the
    // server's error, and nothing was delivered then.
    void Send(qint16 company, const QString &to, const TReminderText &text);

private:
    QString displayName(qint16 company);

    TReminderDatabase &m_database;
    QString m_userName;
    QString m_account;
    QHash<qint16, QString> m_displayNames;
    QString m_ended;   // why the session can carry no more
    TTlsHandler m_ssl;
    TSmtpClient m_smtp;   // borrows m_ssl, so it goes first
};
