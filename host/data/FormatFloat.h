#pragma once

// Number formatting with a display-format mask, the way the host's FormatFloat
// reads one: '0' is a digit that is always shown, '#' a digit shown only when
// significant, '.' the decimal separator, ',' anywhere in the integral part
// turns on thousands grouping, text in double or single quotes and every other
// character is copied as it stands. Separators follow FormatSettings().

#include "VelborDataExport.h"

#include <QLocale>
#include <QString>

// The locale whose separators and currency the host shows (Spanish, Colombia).
VELBORDATA_EXPORT QLocale FormatSettings();

VELBORDATA_EXPORT QString FormatFloat(const QString &format, double value);
