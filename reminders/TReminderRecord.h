#pragma once

// The record of the reminders of one day (table NM_RECOR): a responsible's
// reminder is taken by a run before it is sent, with one row per company,
// responsible and day, so that a rerun of the day sends nothing twice and two
// runs at once send each reminder once.
//
// Taking inserts the row; the key lets one insert through (PostgreSQL makes
// the second wait for the first's commit and then inserts nothing, SQLite has
// one writer at a time). A run that ends between taking and marking (killed,
// the machine stopped) leaves the row taken: once kTakenFor has passed, a
// later run of the same day takes it again and sends it. The responsible may
// then get that day's reminder twice, never not at all; a run meanwhile
// reports it as being sent by another run. A taken row of an earlier day is
// not sent again (the day's reminder lists what still waits): the next run
// reports it once, as a reminder that may not have gone out, and marks it so.

#include "TPendingReminders.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

class TReminderDatabase;

// A reminder of an earlier day that its run took and never marked.
struct TAbandonedReminder
{
    qint16 company = 0;
    double responsible = 0;
    QDate day;
    QString address;
};

class TReminderRecord
{
public:
    // How long a run holds a reminder it took.
    static constexpr std::chrono::minutes kTakenFor{60};

    enum class TState { Free, Taken, Sent, Kept };

    TReminderRecord(TReminderDatabase &database, QDate day);

    // What the record says of the day's reminder; Taken only while its
    // taking holds.
    TState State(const TReminder &reminder);
    // Takes the reminder for this run, in a transaction of its own: true
    // when it is this run's to send. Throws EDatabaseError.
    bool Take(const TReminder &reminder);
    void MarkSent(const TReminder &reminder);
    // The reminder was kept in the outbox as notice, with the failure.
    void MarkKept(const TReminder &reminder, qint32 notice, const QString &error);
    // The reminders of earlier days left taken, of company or of every
    // company, each given to one run once (marked 'N').
    QList<TAbandonedReminder> TakeAbandoned(std::optional<qint16> company);

private:
    QVariantMap key(const TReminder &reminder) const;

    TReminderDatabase &m_database;
    QDate m_day;
    QString m_token;
};
