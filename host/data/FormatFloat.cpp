// The mask is read in two passes: first what it asks of the number (digits
// before and after the decimal point, grouping), then it is walked again to
// place digits and literal text. The integral digits are given to the
// placeholders from the right; the first placeholder takes any digits left over.

#include "FormatFloat.h"

#include <cmath>

namespace {

struct TMaskShape
{
    int intRequired = 0;    // '0' before the decimal point
    int fracRequired = 0;   // '0' after it
    int fracOptional = 0;   // '#' after it
    int intPlaceholders = 0;
    bool grouping = false;
};

// Calls literal(text) and placeholder(isIntegral, isDecimalPoint) in mask order.
template<typename Literal, typename Placeholder>
void walkMask(const QString &mask, Literal literal, Placeholder placeholder)
{
    bool afterPoint = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"' || c == u'\'') {
            const int end = mask.indexOf(c, i + 1);
            const int stop = end < 0 ? int(mask.size()) : end;
            literal(mask.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'0' || c == u'#') {
            placeholder(c, !afterPoint, false);
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            placeholder(c, false, true);
        } else if (c == u',') {
            placeholder(c, !afterPoint, false);
        } else {
            literal(QString(c));
        }
    }
}

} // namespace

QLocale FormatSettings()
{
    // Made once: every number a grid shows asks for it.
    static const QLocale settings(QLocale::Spanish, QLocale::Colombia);
    return settings;
}

QString FormatFloat(const QString &format, double value)
{
    const QString mask = format.section(u';', 0, 0);
    TMaskShape shape;
    walkMask(mask, [](const QString &) {}, [&](QChar c, bool integral, bool point) {
        if (point)
            return;
        if (c == u',') {
            shape.grouping = shape.grouping || integral;
        } else if (integral) {
            ++shape.intPlaceholders;
            shape.intRequired += c == u'0';
        } else if (c == u'0') {
            ++shape.fracRequired;
        } else {
            ++shape.fracOptional;
        }
    });
    const int decimals = shape.fracRequired + shape.fracOptional;
    // Halves round away from zero, as the host does; beyond a double's exact
    // integers the digits are printed as they are.
    QString digits;
    const double scaled = std::fabs(value) * std::pow(10.0, decimals);
    if (scaled < 9e15) {
        digits = QString::number(std::round(scaled), 'f', 0);
        if (decimals > 0) {
            digits = digits.rightJustified(decimals + 1, u'0');
            digits.insert(digits.size() - decimals, u'.');
        }
    } else {
        digits = QString::number(std::fabs(value), 'f', decimals);
    }
    QString intDigits = digits.section(u'.', 0, 0);
    QString fracDigits = decimals > 0 ? digits.section(u'.', 1, 1) : QString();
    while (fracDigits.size() > shape.fracRequired && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    if (intDigits == QLatin1String("0") && shape.intRequired == 0)
        intDigits.clear();
    while (intDigits.size() < shape.intRequired)
        intDigits.prepend(u'0');
    const bool negative = value < 0 && (intDigits.count(u'0') != intDigits.size()
                                        || fracDigits.count(u'0') != fracDigits.size());

    const QLocale locale = FormatSettings();
    QString out;
    if (negative)
        out += locale.negativeSign();
    int intPlaceholderSeen = 0;
    int intNext = 0;   // next integral digit to place
    int fracNext = 0;
    auto putIntDigit = [&]() {
        out += intDigits.at(intNext);
        ++intNext;
        const int left = int(intDigits.size()) - intNext;
        if (shape.grouping && left > 0 && left % 3 == 0)
            out += locale.groupSeparator();
    };
    walkMask(mask, [&](const QString &text) { out += text; }, [&](QChar c, bool integral, bool point) {
        if (point) {
            if (!fracDigits.isEmpty())
                out += locale.decimalPoint();
        } else if (c == u',') {
            return;
        } else if (integral) {
            ++intPlaceholderSeen;
            const int placeholdersLeft = shape.intPlaceholders - intPlaceholderSeen;
            // Place digits until the ones still to come fit the remaining placeholders.
            while (intNext < intDigits.size() && int(intDigits.size()) - intNext > placeholdersLeft)
                putIntDigit();
        } else if (fracNext < fracDigits.size()) {
            out += fracDigits.at(fracNext++);
        }
    });
    return out;
}
