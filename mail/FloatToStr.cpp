// The general number format of the class library.

#include "FloatToStr.h"

#include "FormatFloat.h"

#include <QByteArray>
#include <cmath>

namespace {

constexpr int kPrecision = 15;

} // namespace

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0, so it is written without a sign.
    if (value == 0)
        return QStringLiteral("0");

    // "-d.dddddddddddddde+XX": the value rounded to 15 significant digits.
    const QByteArray rounded = QByteArray::number(std::fabs(value), 'e', kPrecision - 1);
    const qsizetype ePos = rounded.indexOf('e');
    QByteArray digits = rounded.left(1) + rounded.mid(2, ePos - 2);
    // Taken after rounding, so a carry counts: 999999999999999.9 rounds to 1.00000000000000e+15,
    // has exponent 15 and is written 1E15.
    const int exponent = rounded.mid(ePos + 1).toInt();   // of the first digit
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    const QString point = FormatSettings().decimalPoint();
    QString text = value < 0 ? QStringLiteral("-") : QString();
    if (exponent >= kPrecision || exponent < -4) {
        text += QChar::fromLatin1(digits[0]);
        if (digits.size() > 1)
            text += point + QString::fromLatin1(digits.mid(1));
        return text + u'E' + QString::number(exponent);
    }
    // 0.00123 has digits 123 and exponent -3, so two zeros go between the separator and the
    // digits.
    if (exponent < 0) {
        return text + u'0' + point + QString(-exponent - 1, u'0') + QString::fromLatin1(digits);
    }
    const qsizetype integral = exponent + 1;
    // 1200 has digits 12 but four integral places, so the two zeros trimmed above are put back;
    // 12.5 has digits 125 and is split after the second.
    if (digits.size() <= integral)
        return text + QString::fromLatin1(digits) + QString(integral - digits.size(), u'0');
    return text + QString::fromLatin1(digits.left(integral)) + point + QString::fromLatin1(digits.mid(integral));
}
