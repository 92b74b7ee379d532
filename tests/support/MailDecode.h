#pragma once

// A small reader of Internet messages for the tests, written from the RFCs
// independently of the writer: header fields unfolded, RFC 2047 encoded-words
// and quoted-printable decoded.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct ParsedMail
{
    QByteArray head;   // the header section as sent, up to the blank line
    QList<QPair<QByteArray, QByteArray>> fields;   // name, unfolded value
    QByteArray body;   // after the blank line, as sent

    QByteArray field(const QByteArray &name) const;   // first one, empty if none
    int count(const QByteArray &name) const;
};

ParsedMail parseMail(const QByteArray &raw);
QString decodeHeader(const QByteArray &value);
QByteArray decodeQuotedPrintable(const QByteArray &body);
