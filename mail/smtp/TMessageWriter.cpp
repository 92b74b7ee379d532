// The Internet-message writer of the mail layer.

#include "TMessageWriter.h"

#include "ESmtpError.h"
#include "MimeText.h"
#include "TMailMessage.h"

#include <QLocale>
#include <QUuid>

// Composes a message as one byte array: the sender is checked first, then the header fields are
// appended in a fixed order, a blank line closes them and the encoded body follows. The short
// Write supplies the current time and a fresh identifier to the full one. The zone comes from
// whole minutes, so an offset of -300 gives " -0500".
QByteArray TMessageWriter::DateText(const QDateTime &date)
{
    const int offset = date.offsetFromUtc() / 60;
    const int absolute = qAbs(offset);
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + (offset < 0 ? " -" : " +")
           + QByteArray::number(absolute / 60).rightJustified(2, '0')
           + QByteArray::number(absolute % 60).rightJustified(2, '0');
}

QString TMessageWriter::NewMessageId(const QString &senderAddress)
{
    // The last @ counts, and text must stand on both sides of it: "ana@" and "@casa" both get the
    // fallback domain.
    const qsizetype at = senderAddress.lastIndexOf(u'@');
    const QString domain = at > 0 && at + 1 < senderAddress.size() ? senderAddress.mid(at + 1)
                                                                    : QStringLiteral("zelvano.local");
    return u'<' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + domain + u'>';
}

QByteArray TMessageWriter::Write(const TMailMessage &message, const QDateTime &date, const QString &messageId)
{
    if (message.From().Address.isEmpty())
        throw ESmtpError(QStringLiteral("El mensaje no tiene dirección de remitente."));
    TMailAddress::CheckAddress(message.From().Address);

    QByteArray out;
    out += "Date: " + DateText(date) + "\r\n";
    out += "Message-ID: " + messageId.toLatin1() + "\r\n";
    out += MimeText::MailboxField("From", {message.From()});
    // With blind copies alone there is no To field; an empty one would break the header syntax.
    if (!message.Recipients().isEmpty())
        out += MimeText::MailboxField("To", message.Recipients());
    out += MimeText::UnstructuredField("Subject", message.Subject());
    out += "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n";
    out += MimeText::QuotedPrintable(message.Body());
    return out;
}

QByteArray TMessageWriter::Write(const TMailMessage &message)
{
    return Write(message, QDateTime::currentDateTime(), NewMessageId(message.From().Address));
}
