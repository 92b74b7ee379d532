// The tests' message reader.

#include "MailDecode.h"

#include <QRegularExpression>

QByteArray ParsedMail::field(const QByteArray &name) const
{
    for (const auto &f : fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return {};
}

int ParsedMail::count(const QByteArray &name) const
{
    return int(std::count_if(fields.cbegin(), fields.cend(), [&](const auto &f) {
        return f.first.compare(name, Qt::CaseInsensitive) == 0;
    }));
}

ParsedMail parseMail(const QByteArray &raw)
{
    ParsedMail mail;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    // The header section keeps the CR LF of its last line. When a first line "A: 1" is followed by
    // the blank line, the search finds 4, head is the first 6 bytes and body starts at 8. Without
    // a blank line everything is header.
    mail.head = end < 0 ? raw : raw.left(end + 2);
    mail.body = end < 0 ? QByteArray() : raw.mid(end + 4);
    for (const QByteArray &line : mail.head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        // Splitting after the last line feed leaves an empty piece, which is no field.
        if (l.isEmpty())
            continue;
        if ((l[0] == ' ' || l[0] == '\t') && !mail.fields.isEmpty()) {
            mail.fields.last().second += l;   // RFC 5322 2.2.3: unfolding drops only the CR LF
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        mail.fields.append({l.left(colon), l.mid(colon + 1).trimmed()});
    }
    return mail;
}

QString decodeHeader(const QByteArray &value)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    const QString text = QString::fromLatin1(value);
    QString out;
    qsizetype pos = 0;
    bool lastWasWord = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = text.mid(pos, m.capturedStart() - pos);
        // RFC 2047 6.2: white space between adjacent encoded-words is dropped.
        if (!(lastWasWord && between.trimmed().isEmpty()))
            out += between;
        QByteArray bytes = m.captured(3).toLatin1();
        // In the Q encoding an underscore stands for a space. It is replaced before decoding, so
        // that an underscore written as =5F survives.
        if (m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0)
            bytes = QByteArray::fromBase64(bytes);
        else
            bytes = decodeQuotedPrintable(bytes.replace('_', ' '));
        out += QString::fromUtf8(bytes);
        pos = m.capturedEnd();
        lastWasWord = true;
    }
    return out + text.mid(pos);
}

// Turns each =XX into one byte and drops soft line breaks, so =C3=B1 gives the bytes C3 and B1,
// one character once the caller reads them as UTF-8. An escape takes three characters: two are
// skipped here, the third by the loop.
QByteArray decodeQuotedPrintable(const QByteArray &body)
{
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != '=') {
            out += body[i];
        } else if (body.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else {
            out += char(body.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}
