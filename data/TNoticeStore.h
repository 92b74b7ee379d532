#pragma once

// The outbox of the decision notices that could not be sent (table NM_AVPEN),
// kept through the data module's application server: a notice whose sending
// failed is added with its failure, a resend takes the company's pending
// notices, and marks each one sent or, with its new failure, pending again.
//
// Taking is one UPDATE that writes this resend's token into every pending row
// of the company; the database applies it to each row once (PostgreSQL locks
// the row, and a second resend's UPDATE, checking the state again after the
// first one's commit, leaves it; SQLite has one writer at a time), so two
// resends never take the same notice. A notice stays taken for kTakenFor; one
// that a resend took and never marked (the host ended, the database went)
// can be taken again after that.

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>

class TDtmZelvano;

// A notice as the outbox keeps it.
struct TNoticeRecord
{
    qint32 number = 0;      // NUM_AVIS, given when it is added
    qint32 caseNumber = 0;  // CAS_CONT of the request
    QString kind;           // "AP" or "RZ"
    double employee = 0;    // the applicant, the To recipient
    double responsible = 0; // the request's responsible, the rejection's blind copy
    QString to;             // the To address list; empty when it could not be read
    QString bcc;            // the blind-copy list (rejections only)
    QString subject;
    QString message;
};

// A notice still to be sent, as the approver is told about it.
struct TPendingNotice
{
    qint32 number = 0;
    qint32 caseNumber = 0;
    QString kind;
    QString to;
    QString error;          // the last failure
    QDateTime firstFailedAt; // when it first failed
    QDateTime lastFailedAt; // when it last failed
};

class TNoticeStore
{
public:
    // How long a resend holds the notices it took.
    static constexpr std::chrono::minutes kTakenFor{60};

    explicit TNoticeStore(TDtmZelvano &dataModule);

    // Adds the notice, pending, with the failure that stopped it; its number
    // comes from GenerarRMT. Raises what the server raises.
    void Save(TNoticeRecord notice, const QString &userCode, const QString &error);
    // Takes for this store every pending notice of the company, and every one
    // whose taking lapsed; returns them, oldest first. Another store's call
    // meanwhile takes none of them.
    QList<TNoticeRecord> Claim(const QString &userCode);
    // When the last Claim took its notices.
    QDateTime ClaimedAt() const { return m_takenAt; }
    // The notice went out to these recipients.
    void MarkSent(const TNoticeRecord &notice, const QString &userCode);
    // The notice is pending again with this failure, unless it is no longer
    // this store's (its taking lapsed and another resend took it).
    void MarkFailed(const TNoticeRecord &notice, const QString &error);
    // The company's notices not yet sent, those being sent now included, oldest first.
    QList<TPendingNotice> Pending();

private:
    TDtmZelvano &m_dataModule;
    QString m_token;
    QDateTime m_takenAt;
};
