// The general number format of the address messages: whole employee numbers
// as their plain digits, and where fixed notation ends.

#include "FloatToStr.h"

#include <QtTest>

// Compares FloatToStr with fixed texts, one value per row, covering the switch between notations,
// rounding to fifteen significant digits, the comma as decimal separator and the special values.
class tst_FloatToStr : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("employee number") << 1032456789.0 << "1032456789";
        QTest::newRow("eight digits") << 79845123.0 << "79845123";
        QTest::newRow("zero") << 0.0 << "0";
        // The sign of a negative zero is dropped.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("negative") << -52345678.0 << "-52345678";
        QTest::newRow("fifteen digits, fixed") << 999999999999999.0 << "999999999999999";
        QTest::newRow("sixteen digits, scientific") << 1e15 << "1E15";
        // Sixteen digits are cut to fifteen: the final 6 rounds the 5 before it up, giving ...346.
        QTest::newRow("rounded to fifteen digits") << 1234567890123456.0 << "1,23456789012346E15";
        QTest::newRow("fraction") << 1.5 << "1,5";
        // The sum is really 0.30000000000000004; fifteen digits hide the tail.
        QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << "0,3";
        QTest::newRow("integral and fraction") << 123.456 << "123,456";
        QTest::newRow("smallest fixed") << 0.0001 << "0,0001";
        // One decimal place below the last fixed value; the exponent has no padding zeros.
        QTest::newRow("below, scientific") << 0.00001 << "1E-5";
        QTest::newRow("small with digits") << -2.5e-7 << "-2,5E-7";
        QTest::newRow("large") << 1e20 << "1E20";
        QTest::newRow("not a number") << qQNaN() << "NAN";
        QTest::newRow("infinite") << -qInf() << "-INF";
    }

    void format()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToStr(value), text);
    }
};

QTEST_GUILESS_MAIN(tst_FloatToStr)
#include "tst_FloatToStr.moc"
