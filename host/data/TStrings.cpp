// Line list with change notification.

#include "TStrings.h"

#include <QRegularExpression>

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
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    m_lines = text.split(lineBreak);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    changed();
}

void TStrings::changed()
{
    if (OnChange)
        OnChange();
}
