// Day counts are computed in whole milliseconds so that a value goes back and
// forth without drift; 9999-12-31 is about 2.6e11 ms, far inside a double's
// exact range.

#include "TDateTimeValue.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace {

constexpr qint64 msPerDay = 86400000;

QDate dayZero()
{
    return QDate(1899, 12, 30);
}

} // namespace

TDateTime DateTimeToDayCount(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double days = double(dayZero().daysTo(value.date()));
    const double time = double(value.time().msecsSinceStartOfDay()) / double(msPerDay);
    return days < 0 ? days - time : days + time;
}

QDateTime DayCountToDateTime(TDateTime value)
{
    double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * double(msPerDay));
    if (ms >= msPerDay) {   // rounded up to the next midnight
        ms -= msPerDay;
        whole += 1;
    }
    return NaiveDateTime(dayZero().addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}
