// The mailbox and the address-list reader.

#include "TMailAddress.h"

#include "ESmtpError.h"

namespace {

// A quoted display name loses its quotes and backslash escapes (RFC 5322 3.2.4).
QString unquote(const QString &name)
{
    if (name.size() < 2 || !name.startsWith(u'"') || !name.endsWith(u'"'))
        return name;
    QString out;
    for (qsizetype i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == u'\\' && i + 2 < name.size())
            ++i;
        out += name[i];
    }
    return out;
}

TMailAddress parseItem(const QString &item)
{
    // A line break or other control character has no place in a list of
    // addresses; refused whole, it cannot hide a second address or command.
    if (std::any_of(item.cbegin(), item.cend(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; }))
        TMailAddress::CheckAddress(item);
    TMailAddress mailbox;
    const qsizetype open = item.lastIndexOf(u'<');
    if (open >= 0 && item.endsWith(u'>')) {
        mailbox.Address = item.mid(open + 1, item.size() - open - 2).trimmed();
        mailbox.Name = unquote(item.left(open).trimmed());
    } else {
        mailbox.Address = item;
    }
    TMailAddress::CheckAddress(mailbox.Address);
    return mailbox;
}

} // namespace

void TMailAddress::CheckAddress(const QString &address)
{
    // RFC 5321 4.5.3.1.3: a path holds at most 256 characters, brackets included.
    bool ok = !address.isEmpty() && address.size() <= 254;
    for (const QChar c : address)
        ok = ok && c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'<' && c != u'>';
    if (!ok) {
        QString shown = address;
        for (QChar &c : shown)
            if (c.unicode() < 0x20)
                c = u' ';
        throw ESmtpError(QStringLiteral("La dirección de correo \"%1\" no es válida.").arg(shown));
    }
}

QList<TMailAddress> TMailAddress::ParseList(const QString &text)
{
    QList<TMailAddress> list;
    QString item;
    bool quoted = false;
    bool angle = false;
    const auto flush = [&] {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            list.append(parseItem(trimmed));
        item.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            item += c;
            item += text[++i];
            continue;
        }
        if (c == u'"' && !angle)
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            angle = true;
        else if (c == u'>' && !quoted)
            angle = false;
        else if (c == u',' && !quoted && !angle) {
            flush();
            continue;
        }
        item += c;
    }
    flush();
    return list;
}
