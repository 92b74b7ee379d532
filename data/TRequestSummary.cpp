#include "TRequestSummary.h"

#include <algorithm>

int TRequestSummary::requestsInState(QStringView state) const
{
    const auto found = std::find_if(states.cbegin(), states.cend(),
                                    [state](const TStateCount &count) { return count.state == state; });
    return found == states.cend() ? 0 : found->requests;
}

int TRequestSummary::total() const
{
    int sum = 0;
    for (const TStateCount &count : states)
        sum += count.requests;
    return sum;
}

int TRequestSummary::pending(int range, const QString &type) const
{
    for (const TWaitingCount &count : waiting)
        if (count.range == range && count.type == type && count.type.isNull() == type.isNull())
            return count.requests;
    return 0;
}

QList<QDate> WaitingBounds(const QDate &today)
{
    QList<QDate> bounds;
    for (const TWaitingRange &range : kWaitingRanges)
        if (range.toDays >= 0)
            bounds.append(today.addDays(-range.toDays));
    return bounds;
}

int DaysWaiting(const QDateTime &requestDate, const QDate &today)
{
    return int(std::max<qint64>(0, requestDate.date().daysTo(today)));
}
