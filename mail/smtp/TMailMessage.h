#pragma once

// A plain-text mail message as the sender fills it: subject, sender, To and
// blind-copy recipients, body lines. TMessageWriter turns it into the bytes
// sent; the blind copies only ever reach the envelope.

#include "TMailAddress.h"

#include <QList>
#include <QString>
#include <QStringList>

class TMailMessage
{
public:
    const QString &Subject() const { return m_subject; }
    void SetSubject(const QString &subject) { m_subject = subject; }

    const TMailAddress &From() const { return m_from; }
    void SetFromAddress(const QString &address) { m_from.Address = address; }
    void SetFromName(const QString &name) { m_from.Name = name; }

    // Recipients from an address-list text (TMailAddress::ParseList), replacing
    // the previous ones; raises ESmtpError for an address that cannot be sent to.
    const QList<TMailAddress> &Recipients() const { return m_recipients; }
    void SetRecipientsText(const QString &text);
    const QList<TMailAddress> &BccList() const { return m_bcc; }
    void SetBccText(const QString &text);

    // The body as lines. The text is split at CR LF, LF or CR; a break at the
    // very end ends the last line and adds no empty one.
    const QStringList &Body() const { return m_body; }
    void SetBodyText(const QString &text);

private:
    QString m_subject;
    TMailAddress m_from;
    QList<TMailAddress> m_recipients;
    QList<TMailAddress> m_bcc;
    QStringList m_body;
};
