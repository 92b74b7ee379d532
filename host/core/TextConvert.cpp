/*
 * Copies texts between QString and the boundary forms; the functions differ in where the length
 * comes from: a byte prefix, a terminator or a character prefix.
 */
#include "TextConvert.h"

QString fromWideText(BSTR text)
{
    return QString(reinterpret_cast<const QChar *>(text), qsizetype(SysStringLen(text)));
}

QString fromUtf16Pointer(const char16_t *text)
{
    return QString(reinterpret_cast<const QChar *>(text), qsizetype(utf16Length(text)));
}

QString fromHostText(const char16_t *text)
{
    const int32_t len = hostTextLength(text);
    return QString(reinterpret_cast<const QChar *>(text), len > 0 ? len : 0);
}

WideString toWideString(const QString &text)
{
    // An empty QString becomes the null wide text, without an allocation.
    if (text.isEmpty())
        return {};
    return WideString(reinterpret_cast<const char16_t *>(text.utf16()), uint32_t(text.size()));
}
