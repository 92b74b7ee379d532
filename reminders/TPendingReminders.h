#pragma once

// The reminders a day owes: the pending requests (EST_SOLI 'P') that have
// waited more than the given days since their date (FEC_INIC), grouped by the
// responsible of the case's first workflow task (WF_NHTAR, RMT_CONT 1, as
// the request list and the approval's check name the responsible), with
// that responsible's address from the employee master (BI_EMPLE.BOX_MAIL, as
// the rejection's blind copy reads it).

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TReminderDatabase;

struct TPendingRequest
{
    qint32 caseNumber = 0;
    QString employee;   // the applicant's full name
    QString kind;       // "Parcial", "Definitivo", or TIP_RETI as stored
    QDate date;         // FEC_INIC's day
    qint64 daysWaiting = 0;
};

struct TReminder
{
    qint16 company = 0;
    double responsible = 0;
    QString responsibleName;   // NOM_EMPL + " " + APE_EMPL; empty without an employee row
    QString address;           // BOX_MAIL trimmed; empty when there is none
    QList<TPendingRequest> requests;   // oldest first, each case once
};

// Every company's reminders, or only company's; by company and responsible.
// Throws EDatabaseError.
QList<TReminder> ReadPendingReminders(TReminderDatabase &database, std::optional<qint16> company, QDate today,
                                      int days);
