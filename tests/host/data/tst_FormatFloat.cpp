// Display-format masks as the host's FormatFloat reads them.

#include "FormatFloat.h"

#include <QTest>

class tst_FormatFloat : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
};

void tst_FormatFloat::format_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("responsible code") << " 000" << 5.0 << " 005";
    // The zeros set a minimum of three digits, not a maximum, so all six digits of 123456 stay.
    QTest::newRow("wider than the mask") << " 000" << 123456.0 << " 123456";
    QTest::newRow("decimals") << "0.00" << 3.14159 << "3,14";
    // Rounding to even would give 2 here; half away from zero gives 3.
    QTest::newRow("rounds half away") << "0" << 2.5 << "3";
    QTest::newRow("grouping") << "#,##0" << 1234567.0 << "1.234.567";
    QTest::newRow("negative grouped") << "#,##0.00" << -1234.5 << "-1.234,50";
    // The # place appears only when it holds a digit: 1.256 rounds to 1,26, while 1.5 ends at 1,5.
    QTest::newRow("optional decimals shown") << "0.0#" << 1.256 << "1,26";
    QTest::newRow("optional decimals dropped") << "0.0#" << 1.5 << "1,5";
    QTest::newRow("no integral digit") << "#.##" << 0.5 << ",5";
    QTest::newRow("zero with #") << "#" << 0.0 << "";
    // The value rounds to zero, and the minus sign goes with it.
    QTest::newRow("no negative zero") << "0" << -0.4 << "0";
    QTest::newRow("quoted literal") << "'Caso' 0" << 7.0 << "Caso 7";
    // Digits fill the places from the right around the literal: 1234 gives 12-34, and 5 is padded
    // to 00-05.
    QTest::newRow("literal between digits") << "00-00" << 1234.0 << "12-34";
    QTest::newRow("literal between, padded") << "00-00" << 5.0 << "00-05";
    QTest::newRow("prefix literal") << "$ #,##0" << 1000.0 << "$ 1.000";
}

void tst_FormatFloat::format()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(mask, value), expected);
}

QTEST_GUILESS_MAIN(tst_FormatFloat)
#include "tst_FormatFloat.moc"
