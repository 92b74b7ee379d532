// The INI reader of the class library.

#include "TIniFile.h"

#include "Exception.h"
#include "SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Tries the encodings from the strictest evidence to the weakest. Latin-1 comes last because it
// gives a character for every byte and so cannot fail.
QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16);
        return utf16(bytes);
    }
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, instead of
    // being held for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return QString::fromLatin1(bytes);
}

// Applied both when names are stored and when they are looked up; the two must stay the same or
// entries would not be found.
QString fold(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

// Only one pair is removed, and blanks inside it stay, as the caller trims before this call. A
// lone quote is returned unchanged.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!QFileInfo::exists(fileName))
        return;
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el archivo %1: %2")
                              .arg(fileName, QFileInfo(fileName).isDir() ? QStringLiteral("es una carpeta")
                                                                         : file.errorString()));
    const QString text = decodeText(file.readAll());
    file.close();

    // Null before the first header and inside a repeated section, whose lines are then skipped,
    // even keys the first one lacked. Taken anew at each header, since inserting into m_sections
    // can move its values.
    QHash<QString, QString> *current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Without a closing bracket the rest of the line is the name.
            const QString name = fold(line.mid(1, close < 0 ? -1 : close - 1));
            current = m_sections.contains(name) ? nullptr : &m_sections[name];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current == nullptr || eq <= 0)
            continue;
        // The first "=" divides the line, so "a=b=c" gives key "a" and value "b=c".
        const QString key = fold(line.left(eq));
        if (!key.isEmpty() && !current->contains(key))
            current->insert(key, unquoted(line.mid(eq + 1).trimmed()));
    }
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_sections.contains(fold(section));
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto s = m_sections.constFind(fold(section));
    if (s == m_sections.constEnd())
        return defaultValue;
    const auto k = s->constFind(fold(key));
    return k == s->constEnd() ? defaultValue : *k;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    return TryStrToInt(ReadString(section, key, QString()), TIntegerDigits::DecimalOrHex).value_or(defaultValue);
}
