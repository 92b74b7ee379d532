// Header and body encodings of the mail writer.

#include "MimeText.h"

#include "TMailAddress.h"

namespace {

constexpr qsizetype kLineWidth = 76;

// CR, LF and the other control characters (tab aside) become blanks: a header
// value is a single logical line whatever the caller passed.
QString oneLine(const QString &value)
{
    QString out = value;
    for (QChar &c : out)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
            c = u' ';
    return out;
}

bool plainAscii(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return !value.contains(QLatin1String("=?"));
}

// RFC 2047 "B" encoded-words of UTF-8, cut at character boundaries so that each
// line, the first one after `used` characters, stays within 76; the words are
// joined by folding white space, which decoders drop between encoded-words.
// Each word takes as many characters as its own line has room for.
QByteArray encodedWords(const QString &value, qsizetype used)
{
    QByteArray out;
    QByteArray chunk;
    // "=?UTF-8?B?" and "?=" take 12 characters, base64 4 for every 3 bytes.
    const auto budget = [&] { return ((qMax<qsizetype>(kLineWidth - used - 12, 8)) / 4) * 3; };
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
        // The next word starts a folded line, after its blank.
        used = 1;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const qsizetype n = value[i].isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const QByteArray bytes = value.mid(i, n).toUtf8();
        i += n - 1;
        if (chunk.size() + bytes.size() > budget())
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

// Plain ASCII folded at blanks so that lines stay within 78 where a word allows.
QByteArray foldedAscii(const QString &value, qsizetype used)
{
    QByteArray out;
    const QStringList words = value.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray word = words[i].toLatin1();
        if (i > 0) {
            if (used + 1 + word.size() > 78 && used > 1) {
                out += "\r\n";
                used = 0;
            }
            out += ' ';
            ++used;
        }
        out += word;
        used += word.size();
    }
    return out;
}

bool atomText(QChar c)
{
    return c.isLetterOrNumber() || c == u' ' || QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c);
}

// A display name as RFC 5322 phrase: atoms as they are, other ASCII quoted,
// anything beyond ASCII as encoded-words.
QByteArray phrase(const QString &name, qsizetype used)
{
    const QString text = oneLine(name).trimmed();
    // Encoded-words fold where a long quoted name could not.
    if (!plainAscii(text) || text.size() > 900)
        return encodedWords(text, used);
    if (std::all_of(text.begin(), text.end(), atomText))
        return text.toLatin1();
    QByteArray quoted = "\"";
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
}

} // namespace

QByteArray MimeText::UnstructuredField(const QByteArray &name, const QString &value)
{
    const QString text = oneLine(value);
    const qsizetype used = name.size() + 2;
    const QStringList words = text.split(u' ');
    const bool longWord = std::any_of(words.cbegin(), words.cend(), [](const QString &w) { return w.size() > 900; });
    const QByteArray body = plainAscii(text) && !longWord ? foldedAscii(text, used) : encodedWords(text, used);
    return name + ": " + body + "\r\n";
}

QByteArray MimeText::MailboxField(const QByteArray &name, const QList<TMailAddress> &mailboxes)
{
    QByteArray out = name + ":";
    for (qsizetype i = 0; i < mailboxes.size(); ++i) {
        const TMailAddress &m = mailboxes[i];
        out += i == 0 ? " " : ",\r\n ";
        const qsizetype used = i == 0 ? name.size() + 2 : 1;
        if (m.Name.trimmed().isEmpty())
            out += m.Address.toLatin1();
        else {
            out += phrase(m.Name, used);
            const qsizetype lineStart = out.lastIndexOf('\n') + 1;
            // 76, not 78: the line may hold an encoded-word (RFC 2047 2).
            out += out.size() - lineStart + 2 + m.Address.size() + 1 > kLineWidth ? "\r\n <" : " <";
            out += m.Address.toLatin1() + ">";
        }
    }
    return out + "\r\n";
}

QByteArray MimeText::QuotedPrintable(const QStringList &lines)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8();
        qsizetype width = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const bool last = i + 1 == bytes.size();
            QByteArray token;
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                token = QByteArray(1, char(b));
            else
                token = QByteArray{"="} + hex[b >> 4] + hex[b & 15];
            // Soft line break: "=" at the end of an encoded line of at most 76.
            if (width + token.size() > kLineWidth - (last ? 0 : 1)) {
                out += "=\r\n";
                width = 0;
            }
            out += token;
            width += token.size();
        }
        out += "\r\n";
    }
    return out;
}
