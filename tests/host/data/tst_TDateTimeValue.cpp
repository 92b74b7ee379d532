// The host's day-count date-times, at the edges of their range and to the millisecond.

#include "TDateTimeValue.h"

#include <QTest>
#include <cmath>

// Converts between QDateTime and a double whose whole part counts days from 1899-12-30 and whose
// fraction is the time of day. Slots ending in _data fill a table, and QTest runs the slot of the
// matching name once per row. Fixed pairs are checked in both directions, then round trips over
// many times of day, then truncation and rounding. The tests share no state.
class tst_TDateTimeValue : public QObject
{
    Q_OBJECT
private slots:
    void conversion_data();
    void conversion();
    void everyMillisecondSurvives_data();
    void everyMillisecondSurvives();
    void truncIsTheDate();
    void roundsToTheMillisecond();
};

void tst_TDateTimeValue::conversion_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("dayCount");

    const auto dt = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return NaiveDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
    };
    QTest::newRow("day 0") << dt(1899, 12, 30) << 0.0;
    QTest::newRow("day 1") << dt(1899, 12, 31) << 1.0;
    // Two days reach 1 January 1900, then 31 for January and 28 for February give 61, as 1900 is
    // not a leap year.
    QTest::newRow("1900-03-01") << dt(1900, 3, 1) << 61.0;
    QTest::newRow("noon leap day") << dt(2024, 2, 29, 12) << 45351.5;
    QTest::newRow("six in the morning") << dt(2024, 2, 29, 6) << 45351.25;
    QTest::newRow("9999-12-31") << dt(9999, 12, 31) << 2958465.0;
    // Near 2958465 neighbouring doubles lie about 0.04 ms apart, so a millisecond can still be
    // told from the next.
    QTest::newRow("last millisecond")
        << dt(9999, 12, 31, 23, 59, 59, 999) << 2958465.0 + 86399999.0 / 86400000.0;
    // The fraction counts forward from midnight even when the day is negative: day -1 at 06:00 is
    // -1.25, not -0.75.
    QTest::newRow("day before day 0, 06:00") << dt(1899, 12, 29, 6) << -1.25;
    QTest::newRow("0001-01-01") << dt(1, 1, 1) << -693593.0;
}

void tst_TDateTimeValue::conversion()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, dayCount);
    QCOMPARE(DateTimeToDayCount(dateTime), dayCount);
    QCOMPARE(DayCountToDateTime(dayCount), dateTime);
}

void tst_TDateTimeValue::everyMillisecondSurvives_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("day 0") << QDate(1899, 12, 30);
    QTest::newRow("before day 0") << QDate(1800, 6, 15);
    QTest::newRow("today-ish") << QDate(2025, 7, 1);
    QTest::newRow("9999-12-31") << QDate(9999, 12, 31);
}

void tst_TDateTimeValue::everyMillisecondSurvives()
{
    QFETCH(QDate, date);
    // A spread of times of day, each a different millisecond count.
    for (int ms = 0; ms < 86400000; ms += 86400000 / 997 + 1) {
        // The step is 86660 ms, which gives 997 times per date. It is not a whole number of
        // seconds, so the milliseconds vary too: 0, 660, 320 and so on.
        const QDateTime value = NaiveDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
        const QDateTime back = DayCountToDateTime(DateTimeToDayCount(value));
        if (back != value)
            QFAIL(qPrintable(value.toString(Qt::ISODateWithMs) + " -> " + back.toString(Qt::ISODateWithMs)));
    }
}

void tst_TDateTimeValue::truncIsTheDate()
{
    const double count = DateTimeToDayCount(QDateTime(QDate(2023, 5, 17), QTime(23, 59, 59, 999)));
    // Truncating toward zero gives the date on both sides of day 0: -1.25 becomes -1, where floor
    // would give -2, a day too early.
    QCOMPARE(DayCountToDateTime(std::trunc(count)), NaiveDateTime(QDate(2023, 5, 17)));
}

void tst_TDateTimeValue::roundsToTheMillisecond()
{
    // The extra 0.4 ms is under half a millisecond and is dropped, leaving exactly noon.
    QCOMPARE(DayCountToDateTime(0.5 + 0.4 / 86400000.0), NaiveDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    // Just short of midnight rounds up into the next day, not to 24:00.
    QCOMPARE(DayCountToDateTime(1.0 - 0.1 / 86400000.0), NaiveDateTime(QDate(1899, 12, 31)));
    // An invalid date-time counts as 0.0, the same as day 0, so the count alone cannot tell the
    // two apart.
    QCOMPARE(DateTimeToDayCount(QDateTime()), 0.0);
}

QTEST_GUILESS_MAIN(tst_TDateTimeValue)
#include "tst_TDateTimeValue.moc"
