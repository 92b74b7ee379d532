#pragma once

// A number as the class library's FloatToStr writes it: the general format
// with 15 significant digits. Fixed notation while the number has at most 15
// integral digits and is not below 0.0001 in magnitude; otherwise scientific
// ("1,5E20", "1E-5": no plus sign, no leading zeros in the exponent). No
// thousands separator; the decimal separator of FormatSettings(). A whole
// number up to 15 digits therefore reads as its plain digits ("1032456789").

#include <QString>

QString FloatToStr(double value);
