#pragma once

// A list of text lines, the form in which a data set's query can be given
// line by line. Every change calls OnChange.

#include "VelborDataExport.h"

#include <QString>
#include <QStringList>
#include <functional>

class VELBORDATA_EXPORT TStrings
{
public:
    int Count() const { return int(m_lines.size()); }
    const QString &Strings(int index) const { return m_lines.at(index); }
    const QStringList &Lines() const { return m_lines; }
    void Add(const QString &line);
    void Clear();
    // Each line followed by CR LF, as the host's text property joins them.
    QString Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void setText(const QString &text);

    std::function<void()> OnChange;

private:
    void changed();

    QStringList m_lines;
};
