#pragma once

// Reads a Windows INI file ("[SECTION]" headers, "key=value" lines) the way the
// Windows profile functions do: section and key names without regard to letter
// case, the first occurrence of a section and of a key wins, values trimmed of
// surrounding blanks and of one pair of enclosing quotes, lines starting with
// ';' are comments. A missing file, section or key gives the caller's default.
//
// The file is read once, when the object is made; callers pass a local path
// (ResolveWindowsPath first for a fixed Windows path). The text is UTF-8 or
// UTF-16 with a byte-order mark, else UTF-8, else Latin-1.

#include "VelborBaseExport.h"

#include <QHash>
#include <QString>

class VELBORBASE_EXPORT TIniFile
{
public:
    // Raises EInOutError when the file exists but cannot be read.
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // A whole number in 32 bits: decimal with an optional sign, or hexadecimal
    // written "$1F" or "0x1F", as the class library's INI reader accepts. Any
    // other value ("12abc", "1.5", empty) gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;

    bool SectionExists(const QString &section) const;

private:
    QString m_fileName;
    // Case-folded section name -> case-folded key -> value.
    QHash<QString, QHash<QString, QString>> m_sections;
};
