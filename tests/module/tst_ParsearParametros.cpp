// The filter-parameter parser against the host's table of cases, its edge
// cases and the 16-bit limit.

#include "HostGlobals.h"
#include "ParsearParametros.h"

#include <QTest>

// ParsearParametros has two results: the items go into Globals().gSlParams, and the string passed
// in is overwritten with the clause, or left empty if no item is one. The tests therefore hand
// over a variable and check both.
class tst_ParsearParametros : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void replacesTheList();
    void beyondTheLimit_data();
    void beyondTheLimit();
};

void tst_ParsearParametros::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("clause");

    QTest::newRow("words and a quoted clause")
        << QStringLiteral("COD_EMPL 15 \"AND A.COD_EMPL = 15\"")
        << QStringList{"COD_EMPL", "15", "AND A.COD_EMPL = 15"} << QStringLiteral("AND A.COD_EMPL = 15");
    QTest::newRow("no clause") << QStringLiteral("15 20") << QStringList{"15", "20"} << QString();
    QTest::newRow("lower-case clause")
        << QStringLiteral("\"and A.CAS_CONT = 7\"")
        << QStringList{"and A.CAS_CONT = 7"} << QStringLiteral("and A.CAS_CONT = 7");
    QTest::newRow("the last clause wins")
        << QStringLiteral("\"AND A.COD_EMPL = 1\" \"AND A.CAS_CONT = 2\"")
        << QStringList{"AND A.COD_EMPL = 1", "AND A.CAS_CONT = 2"} << QStringLiteral("AND A.CAS_CONT = 2");
    // A run of blanks counts as one separator, so no empty items appear between the words.
    QTest::newRow("three blanks") << QStringLiteral("x1   y2") << QStringList{"x1", "y2"} << QString();
    // A separator at the very start does leave an empty item in front, unlike the same blank
    // between two words.
    QTest::newRow("one blank in front")
        << QStringLiteral(" AND") << QStringList{"", "AND"} << QStringLiteral("AND");
    QTest::newRow("blanks inside the quotes")
        << QStringLiteral("\"  AND A.CAS_CONT = 3  \"  x1")
        << QStringList{"AND A.CAS_CONT = 3", "x1"} << QStringLiteral("AND A.CAS_CONT = 3");
    // Without its partner the quote acts like a separator: it leaves the empty first item, and the
    // blank then splits the rest. The clause is therefore the bare word AND.
    QTest::newRow("no closing quote")
        << QStringLiteral("\"AND A.COD_EMPL")
        << QStringList{"", "AND", "A.COD_EMPL"} << QStringLiteral("AND");

    // Three letters decide, whatever follows them, so andar is taken as the clause.
    QTest::newRow("an item that merely begins with and")
        << QStringLiteral("andar 5") << QStringList{"andar", "5"} << QStringLiteral("andar");
    QTest::newRow("mixed case, no blank after")
        << QStringLiteral("x AnD_y") << QStringList{"x", "AnD_y"} << QStringLiteral("AnD_y");
    // The first letter is the Cyrillic one that looks like a Latin a. It is not turned into A, so
    // the item does not count as a clause.
    QTest::newRow("only ASCII letters are capitalised")
        << QStringLiteral(u"\u0430nd") << QStringList{QStringLiteral(u"\u0430nd")} << QString();
    // The blank splits the text into "a\tb" and "\tc\t"; trimming then removes the tabs around c
    // but not the one between a and b.
    QTest::newRow("a tab inside stays, at the ends it goes")
        << QStringLiteral("a\tb \tc\t") << QStringList{"a\tb", "c"} << QString();
    QTest::newRow("a tab does not separate")
        << QStringLiteral("x\ty") << QStringList{"x\ty"} << QString();
    QTest::newRow("control characters at a quoted item's ends")
        << QStringLiteral("\"\tAND x\r\n\"") << QStringList{"AND x"} << QStringLiteral("AND x");
}

void tst_ParsearParametros::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(QString, clause);

    ParsearParametros(text);

    QVERIFY(Globals().gSlParams);
    QCOMPARE(*Globals().gSlParams, items);
    QCOMPARE(text, clause);
}

void tst_ParsearParametros::replacesTheList()
{
    QString first = QStringLiteral("a b");
    ParsearParametros(first);
    const QStringList *before = Globals().gSlParams.get();
    QString second = QStringLiteral("c");
    ParsearParametros(second);
    // A new list object is expected, not the old one refilled. filterParameter in the module test
    // relies on this to see whether the parser ran.
    QVERIFY(Globals().gSlParams.get() != before);
    QCOMPARE(*Globals().gSlParams, QStringList{"c"});
}

void tst_ParsearParametros::beyondTheLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("parsed");
    // 32767 is the largest value of a signed 16-bit count, and a text of exactly that length is
    // still parsed.
    QTest::newRow("at the limit") << 32767 << true;
    QTest::newRow("one over") << 32768 << false;
    // Cut to 16 bits, 200000 becomes 3392, a positive number, while 32768 becomes -32768. Both
    // must be refused.
    QTest::newRow("far over") << 200000 << false;
}

void tst_ParsearParametros::beyondTheLimit()
{
    QFETCH(int, length);
    QFETCH(bool, parsed);

    // Items "ab", the clause last and, for lengths past the 16-bit count,
    // wrapping a signed 16-bit count negative.
    QString text = QStringLiteral("\"AND A.CAS_CONT = 1\"");
    // The quoted clause takes 20 characters and each " ab" three more. For 32767 that makes 10915
    // items and 32765 characters.
    while (text.size() + 3 <= length)
        text += QStringLiteral(" ab");
    // The filler follows the last item without a blank, so it lengthens that item and adds none:
    // at 32767 the last one is "abxx".
    text += QString(length - text.size(), QLatin1Char('x'));
    QCOMPARE(text.size(), length);

    ParsearParametros(text);

    QVERIFY(Globals().gSlParams);
    if (parsed) {
        QCOMPARE(Globals().gSlParams->first(), QStringLiteral("AND A.CAS_CONT = 1"));
        // The clause plus the repeated items: 1 + (32767 - 20) / 3 = 10916, the filler being lost
        // in the integer division.
        QCOMPARE(Globals().gSlParams->size(), 1 + (length - 20) / 3);
        QCOMPARE(text, QStringLiteral("AND A.CAS_CONT = 1"));
    } else {
        // A text that is too long gives an empty list, not a null one, and clears the string, so
        // the clause at its start is dropped too.
        QVERIFY(Globals().gSlParams->isEmpty());
        QVERIFY(text.isEmpty());
    }
}

// The parser needs no widgets, so this program runs without a GUI application.
QTEST_GUILESS_MAIN(tst_ParsearParametros)
#include "tst_ParsearParametros.moc"
