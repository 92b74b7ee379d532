#pragma once

// Conversions between the boundary texts of WideText.h and QString. Each one
// copies: a text passed in stays the caller's.

#include "VelborBaseExport.h"
#include "WideText.h"

#include <QString>

VELBORBASE_EXPORT QString fromWideText(BSTR text);
VELBORBASE_EXPORT QString fromUtf16Pointer(const char16_t *text);
VELBORBASE_EXPORT QString fromHostText(const char16_t *text);
VELBORBASE_EXPORT WideString toWideString(const QString &text);
