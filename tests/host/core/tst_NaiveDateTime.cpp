// Naive date-times: the texts the databases write, read to the millisecond
// without any time zone, and other clocks' values taken as they read. Runs
// with TZ=Europe/Madrid, where 2024-03-31 02:30 does not exist locally.

#include "NaiveDateTime.h"

#include <QTest>

class tst_NaiveDateTime : public QObject
{
    Q_OBJECT
private slots:
    void fromText_data();
    void fromText();
    void readingOfOtherClocks();
};

void tst_NaiveDateTime::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");   // yyyy-MM-dd HH:mm:ss.zzz, empty for invalid
    const auto row = [](const char *name, const char *text, const char *reading) {
        QTest::newRow(name) << QString::fromLatin1(text) << QString::fromLatin1(reading);
    };
    // Madrid's clocks jump from 02:00 to 03:00 that night, so a value built in local time could
    // not hold 02:30; the reading has to come back unshifted.
    row("SQLite's form", "2024-03-31 02:30:00.000", "2024-03-31 02:30:00.000");
    row("PostgreSQL, whole seconds", "2024-03-31 02:30:00", "2024-03-31 02:30:00.000");
    // Fraction digits count from the left: .5 is 500 ms, not 5. On this date 02:30 happens twice
    // locally, which must not matter either.
    row("PostgreSQL, one fraction digit", "2024-10-27 02:30:00.5", "2024-10-27 02:30:00.500");
    row("PostgreSQL, two fraction digits", "2024-10-27 02:30:00.25", "2024-10-27 02:30:00.250");
    row("six fraction digits kept to the millisecond", "2024-10-27 02:30:00.123456", "2024-10-27 02:30:00.123");
    row("a date alone", "2024-03-31", "2024-03-31 00:00:00.000");
    row("minutes only", "2024-03-31 02:30", "2024-03-31 02:30:00.000");
    row("T for the blank", "2024-03-31T02:30:00", "2024-03-31 02:30:00.000");
    row("written offset dropped", "2024-03-31 02:30:00+02", "2024-03-31 02:30:00.000");
    row("offset with minutes dropped", "2024-03-31 02:30:00.5-05:30", "2024-03-31 02:30:00.500");
    row("Z dropped", "2024-03-31T02:30:00Z", "2024-03-31 02:30:00.000");
    row("no such day", "2024-02-30 10:00:00", "");
    row("no such hour", "2024-03-31 24:30:00", "");
    row("seven fraction digits", "2024-03-31 02:30:00.1234567", "");
    row("trailing text", "2024-03-31 02:30:00 hola", "");
    row("not a date", "ayer", "");
    row("empty", "", "");
}

void tst_NaiveDateTime::fromText()
{
    QFETCH(QString, text);
    QFETCH(QString, reading);
    const QDateTime value = NaiveFromText(text);
    // toString() gives an empty string for an invalid date-time, so this one comparison covers the
    // refused rows too.
    QCOMPARE(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), reading);
    // UTC has no clock changes, which is what lets a naive value hold any reading.
    if (value.isValid())
        QCOMPARE(value.timeSpec(), Qt::UTC);
}

void tst_NaiveDateTime::readingOfOtherClocks()
{
    // 00:30Z is 02:30 in summer time (UTC+2) and 01:30Z, an hour later, is 02:30 in winter time
    // (UTC+1): two instants with one reading, so their naive values must be equal. This needs the
    // Madrid zone.
    const QDateTime summer = QDateTime::fromString(QStringLiteral("2024-10-27T00:30:00Z"), Qt::ISODate).toLocalTime();
    const QDateTime winter = summer.addSecs(3600);
    QCOMPARE(ToNaive(summer), NaiveDateTime(QDate(2024, 10, 27), QTime(2, 30)));
    QCOMPARE(ToNaive(winter), ToNaive(summer));
    // The hour is taken as written at -05:00; converting to UTC would give 07:30.
    const QDateTime offset = QDateTime::fromString(QStringLiteral("2024-03-31T02:30:00-05:00"), Qt::ISODate);
    QCOMPARE(ToNaive(offset), NaiveDateTime(QDate(2024, 3, 31), QTime(2, 30)));
    QVERIFY(!ToNaive(QDateTime()).isValid());
    const QDateTime now = NaiveNow();
    QCOMPARE(now.timeSpec(), Qt::UTC);
    // The clock is read twice in a row, so one second of difference is allowed; a real UTC time in
    // place of the local reading would be off by 3600 or 7200.
    QVERIFY(qAbs(now.secsTo(ToNaive(QDateTime::currentDateTime()))) <= 1);
}

QTEST_GUILESS_MAIN(tst_NaiveDateTime)
#include "tst_NaiveDateTime.moc"
