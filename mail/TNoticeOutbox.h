#pragma once

// The notices that could not be sent, kept and sent again. A decision whose
// notice fails keeps it in the outbox of the application server's database
// (TNoticeStore) with its failure; a resend takes the company's pending
// notices and sends them from the resending user's mailbox in one SMTP
// session, and tells per notice whether it went out or why it did not.
//
// Like the mail service, it works through the request data module it is
// given.

#include "DCorreos.h"

#include <QList>
#include <QString>

class TDtmZelvano;

struct TNoticeRecord;
struct TPendingNotice;

// What became of one notice of a resend.
struct TResendOutcome
{
    qint32 caseNumber = 0;
    bool sent = false;
    QString error;   // why it is still pending
};

class TNoticeOutbox
{
public:
    // Works through dataModule, which must outlive it.
    explicit TNoticeOutbox(TDtmZelvano &dataModule);

    // Keeps the notice whose sending failed with error, with the recipients
    // read again as the sending reads them (empty when they cannot be read;
    // the resend reads them once more). When it cannot be kept, raises
    // Exception with error and the reason it was not kept.
    void Save(TNoticeRecord notice, const QString &pStCodUsua, const QString &error);
    // Sends every pending notice of the company from the user's mailbox and
    // marks each sent or, with its new failure, pending; empty when none was
    // pending. A failure of the database while marking propagates: what
    // was marked stays so, and the rest can be taken again once their taking lapses.
    QList<TResendOutcome> Resend(const QString &pStCodUsua);
    // The company's notices still to be sent, oldest first.
    QList<TPendingNotice> Pending();

private:
    void readRecipients(TNoticeRecord &notice);

    TDtmZelvano &m_dataModule;
    TDtmCorreo m_mail;
};
