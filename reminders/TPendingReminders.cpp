#include "TPendingReminders.h"

#include "NaiveDateTime.h"
#include "ReminderStatements.h"
#include "SysUtils.h"
#include "TReminderDatabase.h"

#include <QDateTime>
#include <QVariantMap>
#include <algorithm>

namespace {

QString fullName(const QVariantMap &row, const char *first, const char *last)
{
    const QVariant firstName = row.value(QLatin1String(first));
    if (firstName.isNull())
        return QString();
    return Trim(firstName.toString()) + u' ' + Trim(row.value(QLatin1String(last)).toString());
}

// The withdrawal kinds as the approval form names them.
QString kindName(const QString &code)
{
    if (code == u"P")
        return QStringLiteral("Parcial");
    if (code == u"D")
        return QStringLiteral("Definitivo");
    return code;
}

} // namespace

QList<TReminder> ReadPendingReminders(TReminderDatabase &database, std::optional<qint16> company, QDate today,
                                      int days)
{
    const QList<QVariantMap> rows = database.Select(ReminderStatements::kPendingRequests, {
        {QStringLiteral("P_FEC_LIMI"), NaiveDateTime(today.addDays(-days))},
        {QStringLiteral("P_TODAS"), company ? 0 : 1},
        {QStringLiteral("P_COD_EMPR"), int(company.value_or(0))},
    });
    QList<TReminder> reminders;
    for (const QVariantMap &row : rows) {
        const qint16 rowCompany = qint16(row.value(QStringLiteral("COD_EMPR")).toInt());
        const double responsible = row.value(QStringLiteral("COD_RESP")).toDouble();
        if (reminders.isEmpty() || reminders.last().company != rowCompany
            || reminders.last().responsible != responsible) {
            TReminder reminder;
            reminder.company = rowCompany;
            reminder.responsible = responsible;
            reminder.responsibleName = fullName(row, "NOM_RESP", "APE_RESP");
            reminder.address = Trim(row.value(QStringLiteral("BOX_MAIL")).toString());
            reminders.append(reminder);
        }
        TPendingRequest request;
        request.caseNumber = row.value(QStringLiteral("CAS_CONT")).toInt();
        // A case whose first task was recorded twice is listed once.
        QList<TPendingRequest> &requests = reminders.last().requests;
        if (std::any_of(requests.cbegin(), requests.cend(),
                        [&](const TPendingRequest &listed) { return listed.caseNumber == request.caseNumber; }))
            continue;
        request.employee = fullName(row, "NOM_EMPL", "APE_EMPL");
        request.kind = kindName(Trim(row.value(QStringLiteral("TIP_RETI")).toString()));
        request.date = row.value(QStringLiteral("FEC_INIC")).toDateTime().date();
        request.daysWaiting = request.date.daysTo(today);
        requests.append(request);
    }
    return reminders;
}
