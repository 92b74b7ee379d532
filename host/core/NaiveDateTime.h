#pragma once

// Date-times as the databases keep them: a date and a time of day on the wall
// clock, with no time zone. They travel as QDateTime with the UTC spec, used
// as a plain carrier of the reading and never as an instant: every reading
// exists (also one that a daylight-saving change skips or repeats where the
// program runs), two equal readings compare equal, and building, comparing or
// showing one never consults the local zone's rules. Every date-time read
// from or written to a database, held in a field or bound in a parameter is
// one of these.

#include "VelborBaseExport.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>

VELBORBASE_EXPORT QDateTime NaiveDateTime(const QDate &date, const QTime &time = QTime(0, 0));

// The reading of value on its own clock (local, UTC or another zone), as a
// naive date-time; an invalid value stays invalid.
VELBORBASE_EXPORT QDateTime ToNaive(const QDateTime &value);

// The local wall-clock time now, read from the clock once.
VELBORBASE_EXPORT QDateTime NaiveNow();

// A date-time as a database writes it: "YYYY-MM-DD", optionally followed by
// " HH:MM", ":SS" and a fraction of 1 to 6 digits (kept to the millisecond),
// a "T" accepted for the blank, and a written offset ("Z", "+02", "-05:00")
// dropped, since the reading is what the database shows. Other ISO 8601
// forms are read by Qt's parser; anything else gives an invalid QDateTime.
VELBORBASE_EXPORT QDateTime NaiveFromText(QStringView text);
