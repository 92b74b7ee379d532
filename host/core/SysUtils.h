#pragma once

// The run-time library's text routines that the framework's code relies on,
// with the class library's own rules, so that every unit trims and reads
// numbers the same way:
//  - Trim drops the characters of code 32 or below (the blank and every
//    control character) at both ends, and nothing else;
//  - StrToInt reads a 32-bit integer: an optional sign and ASCII digits,
//    nothing before, between or after them.

#include "VelborBaseExport.h"

#include <QString>
#include <QStringView>
#include <optional>

// A character that Trim drops: code 32 or below.
VELBORBASE_EXPORT bool IsTrimmable(char16_t c);
VELBORBASE_EXPORT QStringView Trim(QStringView text);
VELBORBASE_EXPORT QString Trim(const QString &text);

// How the digits of an integer may be written: decimal only, or also
// hexadecimal after "$" or "0x" (which follows the sign, as in "-$1F").
enum class TIntegerDigits { Decimal, DecimalOrHex };

// The integer, or nothing for a text that is none or lies outside the 32-bit range.
VELBORBASE_EXPORT std::optional<qint32> TryStrToInt(QStringView text,
                                                    TIntegerDigits digits = TIntegerDigits::Decimal);
// Decimal; throws EConvertError "'text' no es un valor entero válido" for anything else.
VELBORBASE_EXPORT qint32 StrToInt(QStringView text);
