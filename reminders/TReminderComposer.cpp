#include "TReminderComposer.h"

#include "ReminderStatements.h"
#include "TPendingReminders.h"
#include "TReminderDatabase.h"
#include "ZelvanoStatements.h"

#include <QStringList>

TReminderComposer::TReminderComposer(TReminderDatabase &database) : m_database(database)
{
}

TReminderText &TReminderComposer::templateOf(qint16 company)
{
    auto found = m_templates.find(company);
    if (found != m_templates.end())
        return *found;
    const QList<QVariantMap> rows = m_database.Select(ReminderStatements::kTemplate, {
        {QStringLiteral("P_COD_EMPR"), int(company)},
        {QStringLiteral("P_COD_PROG"), ZelvanoStatements::kProgramCode.toString()},
        {QStringLiteral("P_TIP_MAIL"), ReminderStatements::kReminderKind.toString()},
    });
    TReminderText text;
    if (!rows.isEmpty()) {
        text.subject = rows.first().value(QStringLiteral("ASU_NTOM")).toString();
        text.body = rows.first().value(QStringLiteral("CUE_RPOM")).toString();
    }
    return *m_templates.insert(company, text);
}

TReminderText TReminderComposer::Compose(const TReminder &reminder)
{
    TReminderText text = templateOf(reminder.company);
    text.body.replace(QStringLiteral("<<nomempl>>"), reminder.responsibleName, Qt::CaseInsensitive);
    text.body.replace(QStringLiteral("<<numsoli>>"), QString::number(reminder.requests.size()), Qt::CaseInsensitive);

    QStringList lines{QStringLiteral("Caso | Empleado | Tipo | Fecha | Días de espera")};
    for (const TPendingRequest &request : reminder.requests)
        lines.append(QStringList{QString::number(request.caseNumber), request.employee, request.kind,
                                 request.date.toString(QStringLiteral("dd/MM/yyyy")),
                                 QString::number(request.daysWaiting)}
                         .join(QStringLiteral(" | ")));
    text.body += QStringLiteral("\n\n") + lines.join(u'\n') + u'\n';
    return text;
}
