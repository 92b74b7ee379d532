/*
 * Trims texts and reads integers by character code alone, so neither the locale nor other scripts'
 * digits play a part. The QString Trim and StrToInt are thin layers over the view Trim and
 * TryStrToInt, and reading a number does not trim first: " 5" is refused.
 */
#include "SysUtils.h"

#include "Exception.h"

#include <limits>

namespace {

// The value of c as a digit of the base, or -1.
int digitValue(char16_t c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

bool IsTrimmable(char16_t c)
{
    return c <= 32;
}

QStringView Trim(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsTrimmable(text[first].unicode()))
        ++first;
    while (last > first && IsTrimmable(text[last - 1].unicode()))
        --last;
    // The result points into the caller's characters and must not outlive them.
    return text.sliced(first, last - first);
}

QString Trim(const QString &text)
{
    return Trim(QStringView(text)).toString();
}

std::optional<qint32> TryStrToInt(QStringView text, TIntegerDigits digits)
{
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (digits == TIntegerDigits::DecimalOrHex) {
        if (text.startsWith(u'$')) {
            base = 16;
            text = text.sliced(1);
        } else if (text.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive)) {
            base = 16;
            text = text.sliced(2);
        }
    }
    // Tested after the sign and prefix are gone, so "-", "$" and "0x" are refused like an empty
    // text.
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated as a magnitude; one past the largest value is the smallest's.
    constexpr qint64 kLimit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 magnitude = 0;
    for (QChar c : text) {
        const int digit = digitValue(c.unicode(), base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked at each digit, so the magnitude stays far below the qint64 range however long
        // the text is.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // 2147483648 passes the check in the loop and is refused here, while -2147483648 is accepted.
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

qint32 StrToInt(QStringView text)
{
    const std::optional<qint32> value = TryStrToInt(text);
    if (!value)
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return *value;
}
