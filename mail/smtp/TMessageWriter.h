#pragma once

// Writes a TMailMessage as an Internet message (RFC 5322, MIME 1.0): the
// header fields Date, Message-ID, From, To, Subject and the MIME fields, then
// the body as UTF-8 quoted-printable text. Blind-copy recipients are not
// written: they belong to the envelope only. The result has CR LF line ends
// and is not yet dot-stuffed (that is the SMTP client's part of DATA).

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TMailMessage;

class TMessageWriter
{
public:
    // Raises ESmtpError when the message has no sender address or one that
    // cannot be written.
    static QByteArray Write(const TMailMessage &message, const QDateTime &date, const QString &messageId);

    // The same with the current local time and a new identifier.
    static QByteArray Write(const TMailMessage &message);

    // "<unique@domain>", the domain taken from the sender address when it has one.
    static QString NewMessageId(const QString &senderAddress);

    // RFC 5322 3.3: "Tue, 23 Dec 2025 09:05:00 -0500".
    static QByteArray DateText(const QDateTime &date);
};
