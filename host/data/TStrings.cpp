// Line list with change notification.

#include "TStrings.h"


void TStrings::Add(const QString &line)
{
    m_lines.append(line);
    changed();
}

void TStrings::Clear()
{
    m_lines.clear();
    changed();
}

QString TStrings::Text() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TStrings::setText(const QString &text)
{
    // Lines end at CR LF, LF or CR. Every query text passes through here, so
    // split by hand rather than with a regular expression.
    m_lines.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    m_lines.append(text.mid(start));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    changed();
}

void TStrings::changed()
{
    if (OnChange)
        OnChange();
}
