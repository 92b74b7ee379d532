#pragma once

// A reminder that could not be sent, kept in the outbox of the decision
// notices (NM_AVPEN) as a notice of kind "RP": its row is the one the outbox
// keeps of a notice (the outbox's own statement, its number drawn by the
// application server's GenerarRMT), with the responsible as its recipient
// (COD_EMPL and COD_RESP) and case 0, since it tells about several requests.
// The approval form's resend of the outbox (menu Avisos) sends it with the
// other kept notices, from the resending user's mailbox.

#include <QString>
#include <memory>

class TReminderDatabase;
class TZelvanoServer;
struct TReminder;
struct TReminderText;

class TReminderOutbox
{
public:
    TReminderOutbox(TReminderDatabase &database, const QString &senderCode);
    ~TReminderOutbox();

    // The next notice number of the company, drawn by GenerarRMT on a
    // connection of the server's own: call it outside a transaction of the
    // run's, which on SQLite would hold the write lock the draw waits for.
    qint32 NextNumber(qint16 company);
    // Writes the notice's row on the run's connection, in the caller's
    // transaction. Throws EDatabaseError.
    void Keep(qint32 number, const TReminder &reminder, const TReminderText &text, const QString &error);

private:
    TReminderDatabase &m_database;
    QString m_senderCode;
    std::unique_ptr<TZelvanoServer> m_server;   // made at the first notice kept
};
