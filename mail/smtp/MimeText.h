#pragma once

// The encodings that let any text travel in a mail of 7-bit lines: header
// fields folded and, where they hold more than plain ASCII, written as RFC 2047
// encoded-words; the body in UTF-8 quoted-printable (RFC 2045 6.7). Every line
// produced ends in CR LF and stays within 78 characters where it can.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TMailAddress;

namespace MimeText {

// "Name: value" for unstructured text (Subject), folded, ending in CR LF. A CR
// or LF in the value becomes a blank, so the value can never start a header.
QByteArray UnstructuredField(const QByteArray &name, const QString &value);

// "Name: mailbox, mailbox" ending in CR LF; each mailbox is "address" or
// "display-name <address>", the name quoted or encoded as it needs.
QByteArray MailboxField(const QByteArray &name, const QList<TMailAddress> &mailboxes);

// The lines as UTF-8 quoted-printable, each followed by CR LF.
QByteArray QuotedPrintable(const QStringList &lines);

} // namespace MimeText
