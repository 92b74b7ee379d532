#pragma once

// Conversion of a value to the stored form of a field or parameter type:
// int for the integer types, double, QString for texts, a naive QDateTime
// (NaiveDateTime.h). Shared by fields, parameters and the rows that come from
// the server.

#include "TFieldType.h"
#include "VelborDataExport.h"

#include <QVariant>

// A null stays a null QVariant; an empty text gives null for a non-text type.
// Throws EConvertError with the offending value in the message.
VELBORDATA_EXPORT QVariant ConvertToFieldType(const QVariant &value, TFieldType type);
