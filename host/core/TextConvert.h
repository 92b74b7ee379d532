#pragma once

// Conversions between the boundary texts of WideText.h and QString. Each one
// copies: a text passed in stays the caller's.

#include "VelborCoreExport.h"
#include "WideText.h"

#include <QString>

VELBORCORE_EXPORT QString fromWideText(BSTR text);
VELBORCORE_EXPORT QString fromUtf16Pointer(const char16_t *text);
VELBORCORE_EXPORT QString fromHostText(const char16_t *text);
VELBORCORE_EXPORT WideString toWideString(const QString &text);
