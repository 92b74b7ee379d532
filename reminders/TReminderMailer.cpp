#include "TReminderMailer.h"

#include "Exception.h"
#include "SmtpSetup.h"
#include "SysUtils.h"
#include "TMailMessage.h"
#include "TReminderComposer.h"
#include "TReminderDatabase.h"
#include "ZelvanoStatements.h"

TReminderMailer::TReminderMailer(TReminderDatabase &database, const QString &senderCode,
                                 const TMailSettings &settings)
    : m_database(database)
{
    RequireMailServer(settings);
    QString password;
    const QList<QVariantMap> rows = m_database.Select(ZelvanoStatements::kMailboxQuery,
                                                      {{QStringLiteral("P_COD_USUA"), senderCode}});
    if (!rows.isEmpty()) {
        m_userName = Trim(rows.first().value(QStringLiteral("NOM_USUA")).toString());
        m_account = Trim(rows.first().value(QStringLiteral("USU_MBOX")).toString());
        password = Trim(rows.first().value(QStringLiteral("PAS_MBOX")).toString());
    }
    if (m_account.isEmpty() && password.isEmpty())
        throw Exception(MailboxMissing(senderCode));
    ConfigureSmtp(m_smtp, m_ssl, settings, m_account, password);
}

TReminderMailer::~TReminderMailer()
{
    m_smtp.Disconnect();
}

QString TReminderMailer::displayName(qint16 company)
{
    const auto found = m_displayNames.constFind(company);
    if (found != m_displayNames.cend())
        return *found;
    QString name = m_userName;
    const QList<QVariantMap> rows =
        m_database.Select(ZelvanoStatements::kMailNameQuery + QString::number(company), {});
    if (!rows.isEmpty() && !rows.first().value(QStringLiteral("NOM_VARI")).isNull())
        name = Trim(rows.first().value(QStringLiteral("NOM_VARI")).toString());
    m_displayNames.insert(company, name);
    return name;
}

void TReminderMailer::Send(qint16 company, const QString &to, const TReminderText &text)
{
    if (!m_ended.isEmpty())
        throw Exception(m_ended);
    try {
        if (!m_smtp.Connected())
            m_smtp.Connect();
    } catch (const std::exception &e) {
        m_ended = QStringLiteral("No se pudo conectar al servidor de correos: ") + exceptionMessage(e);
        throw Exception(m_ended);
    }
    TMailMessage message;
    message.SetSubject(text.subject);
    message.SetFromAddress(m_account);
    message.SetFromName(displayName(company));
    message.SetRecipientsText(to);
    message.SetBodyText(text.body);
    try {
        m_smtp.Send(message);
    } catch (const std::exception &e) {
        if (!m_smtp.Connected())
            m_ended = exceptionMessage(e);
        throw;
    }
}
