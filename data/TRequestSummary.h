#pragma once

// What is waiting, at a glance: the figures of the summary of a company's
// requests, as the data module reads them from the application server
// (TDtmZelvano::readSummary). Every figure is counted by the database; only
// the counts, and the one oldest pending request, reach the client.
//
// Days waiting are whole days from the request date (FEC_INIC) to today:
// a request dated today has waited 0 days, one dated yesterday at any hour 1.
// A request dated after today counts as waiting 0 days.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <iterator>
#include <optional>

// The ranges of days waiting of the chart, in order; the last has no end.
struct TWaitingRange
{
    int fromDays;
    int toDays;   // -1: no end
    QStringView caption;
};

inline constexpr TWaitingRange kWaitingRanges[] = {
    {0, 2, u"0-2"}, {3, 5, u"3-5"}, {6, 10, u"6-10"}, {11, 20, u"11-20"}, {21, -1, u"Más de 20"},
};
inline constexpr int kWaitingRangeCount = int(std::size(kWaitingRanges));

struct TRequestSummary
{
    // Requests of one state (EST_SOLI: "P", "A", "R", or whatever else a
    // row holds).
    struct TStateCount
    {
        QString state;
        int requests = 0;
    };
    // Pending requests of one range of days waiting (an index of
    // kWaitingRanges) and one withdrawal type (TIP_RETI; null: none given).
    struct TWaitingCount
    {
        int range = 0;
        QString type;
        int requests = 0;
    };
    // The pending request with the earliest request date.
    struct TOldest
    {
        int caseNumber = 0;
        QDateTime requestDate;
        int daysWaiting = 0;
        QString type;
        double employee = 0;
        QString employeeName;
    };

    QDate today;
    QList<TStateCount> states;   // ordered by state
    QList<TWaitingCount> waiting; // every range of each type that has pending requests
    std::optional<TOldest> oldest;

    int requestsInState(QStringView state) const;
    int total() const;
    int pending(int range, const QString &type) const;
};

// The bounds that the server's statement compares request dates with: for
// each range but the last, the earliest day whose requests still fall in it
// (today minus toDays).
QList<QDate> WaitingBounds(const QDate &today);
// Whole days from the request date to today, never less than 0.
int DaysWaiting(const QDateTime &requestDate, const QDate &today);
