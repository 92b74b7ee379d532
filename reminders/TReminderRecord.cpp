#include "TReminderRecord.h"

#include "NaiveDateTime.h"
#include "ReminderStatements.h"
#include "TReminderDatabase.h"

#include <QUuid>

using namespace ReminderStatements;

TReminderRecord::TReminderRecord(TReminderDatabase &database, QDate day)
    : m_database(database), m_day(day), m_token(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QVariantMap TReminderRecord::key(const TReminder &reminder) const
{
    return {
        {QStringLiteral("P_COD_EMPR"), int(reminder.company)},
        {QStringLiteral("P_COD_RESP"), reminder.responsible},
        {QStringLiteral("P_FEC_RECO"), NaiveDateTime(m_day)},
    };
}

TReminderRecord::TState TReminderRecord::State(const TReminder &reminder)
{
    const QList<QVariantMap> rows = m_database.Select(kRecordState, key(reminder));
    if (rows.isEmpty())
        return TState::Free;
    const QString state = rows.first().value(QStringLiteral("EST_RECO")).toString().trimmed();
    if (state == u"E")
        return TState::Sent;
    if (state == u"G")
        return TState::Kept;
    const QDateTime takenAt = rows.first().value(QStringLiteral("FEC_TOMA")).toDateTime();
    return takenAt.addSecs(std::chrono::seconds(kTakenFor).count()) > NaiveNow() ? TState::Taken : TState::Free;
}

bool TReminderRecord::Take(const TReminder &reminder)
{
    const QDateTime now = NaiveNow();
    QVariantMap values = key(reminder);
    values.insert(QStringLiteral("P_TOK_RECO"), m_token);
    values.insert(QStringLiteral("P_FEC_TOMA"), now);
    values.insert(QStringLiteral("P_NUM_SOLI"), int(reminder.requests.size()));
    values.insert(QStringLiteral("P_DIR_PARA"), reminder.address);
    TReminderDatabase::TTransaction transaction(m_database);
    bool taken = m_database.Execute(kRecordClaim, values) == 1;
    if (!taken) {
        values.insert(QStringLiteral("P_FEC_VENC"), now.addSecs(-std::chrono::seconds(kTakenFor).count()));
        taken = m_database.Execute(kRecordRetake, values) == 1;
    }
    transaction.Commit();
    return taken;
}

void TReminderRecord::MarkSent(const TReminder &reminder)
{
    QVariantMap values = key(reminder);
    values.insert(QStringLiteral("P_FEC_ENVI"), NaiveNow());
    m_database.Execute(kRecordSent, values);
}

void TReminderRecord::MarkKept(const TReminder &reminder, qint32 notice, const QString &error)
{
    QVariantMap values = key(reminder);
    values.insert(QStringLiteral("P_NUM_AVIS"), notice);
    values.insert(QStringLiteral("P_ERR_ENVI"), error);
    m_database.Execute(kRecordKept, values);
}

QList<TAbandonedReminder> TReminderRecord::TakeAbandoned(std::optional<qint16> company)
{
    const QVariantMap token{{QStringLiteral("P_TOK_RECO"), m_token}};
    m_database.Execute(kRecordAbandon, {{QStringLiteral("P_TOK_RECO"), m_token},
                                        {QStringLiteral("P_FEC_RECO"), NaiveDateTime(m_day)},
                                        {QStringLiteral("P_TODAS"), company ? 0 : 1},
                                        {QStringLiteral("P_COD_EMPR"), int(company.value_or(0))}});
    QList<TAbandonedReminder> abandoned;
    for (const QVariantMap &row : m_database.Select(kRecordAbandoned, token)) {
        TAbandonedReminder reminder;
        reminder.company = qint16(row.value(QStringLiteral("COD_EMPR")).toInt());
        reminder.responsible = row.value(QStringLiteral("COD_RESP")).toDouble();
        reminder.day = row.value(QStringLiteral("FEC_RECO")).toDateTime().date();
        reminder.address = row.value(QStringLiteral("DIR_PARA")).toString();
        abandoned.append(reminder);
    }
    return abandoned;
}
