#include "TReminderOutbox.h"

#include "NaiveDateTime.h"
#include "ReminderStatements.h"
#include "TPendingReminders.h"
#include "TReminderComposer.h"
#include "TReminderDatabase.h"
#include "TZelvanoServer.h"
#include "ZelvanoStatements.h"

#include <QVariantList>

TReminderOutbox::TReminderOutbox(TReminderDatabase &database, const QString &senderCode)
    : m_database(database), m_senderCode(senderCode)
{
}

TReminderOutbox::~TReminderOutbox() = default;

qint32 TReminderOutbox::NextNumber(qint16 company)
{
    if (!m_server)
        m_server = std::make_unique<TZelvanoServer>(m_database.Location(), company);
    m_server->AS_SetCompany(company);
    QVariantList numbering{QVariant(int(company)), QVariant(QStringLiteral("NM_AVPEN")),
                           QVariant(QStringLiteral("NUM_AVIS"))};
    QVariantList args{QVariant(numbering)};
    return m_server->Invoke(QStringLiteral("GenerarRMT"), args).toInt();
}

void TReminderOutbox::Keep(qint32 number, const TReminder &reminder, const TReminderText &text,
                           const QString &error)
{
    m_database.Execute(ZelvanoStatements::kNoticeInsert, {
        {QStringLiteral("P_COD_EMPR"), int(reminder.company)},
        {QStringLiteral("P_NUM_AVIS"), number},
        {QStringLiteral("P_CAS_CONT"), 0},
        {QStringLiteral("P_TIP_MAIL"), ReminderStatements::kReminderKind.toString()},
        {QStringLiteral("P_COD_EMPL"), reminder.responsible},
        {QStringLiteral("P_COD_RESP"), reminder.responsible},
        {QStringLiteral("P_DIR_PARA"), reminder.address},
        {QStringLiteral("P_DIR_COPI"), QStringLiteral("")},
        {QStringLiteral("P_ASU_NTOM"), text.subject.isNull() ? QStringLiteral("") : text.subject},
        {QStringLiteral("P_CUE_RPOM"), text.body},
        {QStringLiteral("P_USU_DECI"), m_senderCode},
        {QStringLiteral("P_FEC_AVIS"), NaiveNow()},
        {QStringLiteral("P_ERR_ENVI"), error},
    });
}
