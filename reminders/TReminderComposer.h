#pragma once

// The text of a reminder, from the company's template of kind "RP" in
// GN_INFNO as the decision notices take theirs: the subject as stored, the
// body with "<<nomempl>>" replaced by the responsible's name and
// "<<numsoli>>" by the number of requests listed (every occurrence, in any
// letter case, the second replacement over the first one's result), then a
// blank line and the list, one line per request:
//   Caso | Empleado | Tipo | Fecha | Días de espera
//   1001 | José Luis Muñoz Rincón | Parcial | 20/12/2026 | 15
// Without a template row subject and body are empty and the list is sent
// all the same.

#include <QHash>
#include <QString>

class TReminderDatabase;
struct TReminder;

struct TReminderText
{
    QString subject;
    QString body;
};

class TReminderComposer
{
public:
    explicit TReminderComposer(TReminderDatabase &database);

    // Throws EDatabaseError.
    TReminderText Compose(const TReminder &reminder);

private:
    TReminderText &templateOf(qint16 company);

    TReminderDatabase &m_database;
    QHash<qint16, TReminderText> m_templates;
};
