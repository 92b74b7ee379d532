// The run-time library's text routines: what Trim drops, and which texts
// StrToInt reads as a 32-bit integer.

#include "Exception.h"
#include "SysUtils.h"

#include <QTest>

class tst_SysUtils : public QObject
{
    Q_OBJECT
private slots:
    void trim_data();
    void trim();
    void tryStrToInt_data();
    void tryStrToInt();
    void strToIntRefusesWithTheText();
};

void tst_SysUtils::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("empty") << QString() << QString();
    // A null and an empty QString compare equal, so the row holds whichever of the two Trim
    // returns.
    QTest::newRow("blanks only") << "   " << QString();
    QTest::newRow("control characters") << QStringLiteral("\t\r\n x \x01\x1F") << "x";
    // Code 0 is added as a QChar, because a C string turned into a QString would end at it.
    QTest::newRow("code 0 and 32") << QString(QChar(0)) + QStringLiteral("x ") << "x";
    QTest::newRow("inside kept") << " a \t b " << "a \t b";
    // DEL is code 127: the cut is made by code, 32 and below, not by whether a character is a
    // control character.
    QTest::newRow("DEL kept") << QStringLiteral("\x7F") << QStringLiteral("\x7F");
    // QString::trimmed() would drop this space and the ideographic one below, so it cannot stand
    // in for Trim.
    QTest::newRow("no-break space kept") << QStringLiteral("\u00A0x\u00A0") << QStringLiteral("\u00A0x\u00A0");
    QTest::newRow("ideographic space kept") << QStringLiteral("\u3000x") << QStringLiteral("\u3000x");
}

void tst_SysUtils::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(Trim(text), trimmed);
    // The overload for views has to agree with the one for strings on every row.
    QCOMPARE(Trim(QStringView(text)).toString(), trimmed);
}

void tst_SysUtils::tryStrToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << false << true << 0;
    QTest::newRow("plus") << "+7" << false << true << 7;
    QTest::newRow("minus zero") << "-0" << false << true << 0;
    QTest::newRow("leading zeros") << "007" << false << true << 7;
    QTest::newRow("largest") << "2147483647" << false << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
    // apply to a wider type.
    QTest::newRow("smallest") << "-2147483648" << false << true << int(-2147483647 - 1);
    // Out of range is refused, not wrapped or clamped. The 0 in the refused rows is a filler that
    // is not compared.
    QTest::newRow("one above") << "2147483648" << false << false << 0;
    QTest::newRow("one below") << "-2147483649" << false << false << 0;
    // Too large even for a 64-bit intermediate, so the range check cannot rest on reading into a
    // qint64 without watching for overflow.
    QTest::newRow("beyond 64 bits") << "99999999999999999999999" << false << false << 0;
    QTest::newRow("empty") << "" << false << false << 0;
    QTest::newRow("sign alone") << "-" << false << false << 0;
    QTest::newRow("two signs") << "+-1" << false << false << 0;
    // Blanks are not skipped on either side; a caller that wants to allow them has to Trim first.
    QTest::newRow("leading blank") << " 1" << false << false << 0;
    QTest::newRow("trailing blank") << "1 " << false << false << 0;
    QTest::newRow("tab") << "\t1" << false << false << 0;
    QTest::newRow("blank after sign") << "- 1" << false << false << 0;
    QTest::newRow("letters after") << "12a" << false << false << 0;
    QTest::newRow("fraction") << "1.0" << false << false << 0;
    QTest::newRow("exponent") << "1e3" << false << false << 0;
    // Unicode counts this and the fullwidth form as digits, but just ASCII 0 to 9 are read.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661") << false << false << 0;
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11") << false << false << 0;
    QTest::newRow("hex refused in decimal") << "$1F" << false << false << 0;
    QTest::newRow("0x refused in decimal") << "0x1F" << false << false << 0;

    // 1 * 16 + 15 = 31.
    QTest::newRow("hex dollar") << "$1F" << true << true << 31;
    QTest::newRow("hex 0X, small letters") << "0X1f" << true << true << 31;
    // The sign goes before the prefix; after it, as in "$-1" below, the text is refused.
    QTest::newRow("hex signed") << "-$10" << true << true << -16;
    QTest::newRow("hex smallest") << "-$80000000" << true << true << int(-2147483647 - 1);
    // $80000000 is 2147483648, one above the largest value. It is not taken as the bit pattern of
    // the smallest integer, which needs the minus sign.
    QTest::newRow("hex one above") << "$80000000" << true << false << 0;
    QTest::newRow("hex beyond 64 bits") << "$FFFFFFFFFFFFFFFFFF" << true << false << 0;
    QTest::newRow("hex prefix alone") << "0x" << true << false << 0;
    QTest::newRow("hex sign after prefix") << "$-1" << true << false << 0;
    QTest::newRow("hex letter out of range") << "$1G" << true << false << 0;
    QTest::newRow("decimal still read") << "-12" << true << true << -12;
    // Without a prefix the text is read as decimal even in this mode, so F is no digit.
    QTest::newRow("hex letters need a prefix") << "1F" << true << false << 0;
}

void tst_SysUtils::tryStrToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const std::optional<qint32> read =
        TryStrToInt(text, hex ? TIntegerDigits::DecimalOrHex : TIntegerDigits::Decimal);
    QCOMPARE(read.has_value(), ok);
    // An empty optional must not be dereferenced, so the value is compared just for the accepted
    // rows.
    if (ok)
        QCOMPARE(*read, value);
}

void tst_SysUtils::strToIntRefusesWithTheText()
{
    QCOMPARE(StrToInt(u"-42"), -42);
    try {
        StrToInt(u"12a");
        // Reached when nothing was thrown; QFAIL records the failure and leaves the function.
        QFAIL("no error");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QStringLiteral("'12a' no es un valor entero válido"));
    }
}

QTEST_APPLESS_MAIN(tst_SysUtils)
#include "tst_SysUtils.moc"
