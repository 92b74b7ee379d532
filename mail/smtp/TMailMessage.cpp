// The mail message as the sender fills it.

#include "TMailMessage.h"

void TMailMessage::SetRecipientsText(const QString &text)
{
    // ParseList raises before the assignment, so a bad address leaves the earlier recipients in
    // place.
    m_recipients = TMailAddress::ParseList(text);
}

void TMailMessage::SetBccText(const QString &text)
{
    m_bcc = TMailAddress::ParseList(text);
}

void TMailMessage::SetBodyText(const QString &text)
{
    m_body.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        m_body.append(text.mid(start, i - start));
        // CR LF counts as one break; a lone CR or LF also ends a line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text ending in a break gets no extra empty line.
    if (start < text.size())
        m_body.append(text.mid(start));
}
