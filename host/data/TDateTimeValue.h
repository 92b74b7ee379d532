#pragma once

// The host's date-time value: a day count held in a double, whole days since
// 30 December 1899 with the time of day as the fraction. Before day 0 the
// integral part is the (negative) date and the time of day is still added as
// a positive amount, so -1.25 is 29 December 1899 06:00. Trunc of a day count
// is its date.

#include "NaiveDateTime.h"
#include "VelborDataExport.h"

using TDateTime = double;

// Exact to the millisecond from 1 January 0001 to 31 December 9999; the
// reading of value on its own clock counts. An invalid QDateTime gives 0.
VELBORDATA_EXPORT TDateTime DateTimeToDayCount(const QDateTime &value);

// The naive date-time of a day count, rounded to the millisecond.
VELBORDATA_EXPORT QDateTime DayCountToDateTime(TDateTime value);
