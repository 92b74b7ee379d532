// Which colons of a statement text are parameter markers, and that they are
// the very markers the application server replaces.

#include "ParamMarkers.h"
#include "TDbDriver.h"
#include "TStatementAdapter.h"

#include <QTest>

class tst_ParamMarkers : public QObject
{
    Q_OBJECT
private slots:
    void markers_data();
    void markers();
    void positionsCoverTheMarker();
    void sameAsTheServer_data();
    void sameAsTheServer();
};

// Both the scanner test and the comparison with the server run on these rows, so a row added here
// is checked on both sides.
void tst_ParamMarkers::markers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two") << "SELECT * FROM T WHERE A = :P_A AND B = :P_B" << QStringList{"P_A", "P_B"};
    QTest::newRow("at end") << "WHERE A = :fin" << QStringList{"fin"};
    QTest::newRow("in literal") << "WHERE X = ':no' AND Y = :si" << QStringList{"si"};
    // The doubled quote is a quote inside the literal and does not end it, so :no is still text.
    QTest::newRow("doubled quote") << "WHERE X = 'it''s :no' AND Y = :si" << QStringList{"si"};
    QTest::newRow("quoted identifier") << "SELECT \"a:b\" FROM T WHERE c = :c" << QStringList{"c"};
    // A double colon is a cast and gives no marker, but the single colon before p counts even with
    // a cast right behind it.
    QTest::newRow("cast") << "SELECT x::int, :p::text" << QStringList{"p"};
    QTest::newRow("double colon name") << "SELECT ::nombre" << QStringList{};
    // Each occurrence is reported, in text order and with its own spelling; a and A are not
    // merged.
    QTest::newRow("repeated") << ":a + :A + :b" << QStringList{"a", "A", "b"};
    // A name cannot begin with a digit, but it can begin with an underscore.
    QTest::newRow("digit after colon") << "SELECT :1, :_x" << QStringList{"_x"};
    QTest::newRow("assignment") << "x := 1" << QStringList{};
    // A literal that is never closed runs to the end of the text and takes :x with it.
    QTest::newRow("unterminated literal") << "WHERE a = :a AND b = 'abc :x" << QStringList{"a"};
    QTest::newRow("line comment") << "SELECT 1 -- :no\nWHERE a = :a" << QStringList{"a"};
    QTest::newRow("block comment") << "SELECT /* :no */ :a" << QStringList{"a"};
    QTest::newRow("accented") << "WHERE a = :pAño" << QStringList{"pAño"};
    QTest::newRow("dollar and hash in a name") << "WHERE a = :P$X AND b = :a#b" << QStringList{"P$X", "a#b"};
    QTest::newRow("registry lookup")
        << " SELECT LOG_IDFL, LOG_USCO FROM GN_LOGFI  WHERE COD_EMPR = :P_COD_EMPR  AND COD_EMPL = "
           ":P_COD_EMPL  AND RMT_REGI = :P_RMT_REGI  AND COD_PROG = :P_COD_PROG "
        << QStringList{"P_COD_EMPR", "P_COD_EMPL", "P_RMT_REGI", "P_COD_PROG"};
}

void tst_ParamMarkers::markers()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QStringList found;
    for (const TParamMarker &m : ScanParamMarkers(sql))
        found << m.name;
    QCOMPARE(found, names);
}

void tst_ParamMarkers::positionsCoverTheMarker()
{
    const QString sql = QStringLiteral("A = ':x' AND B = :P_B)");
    const QList<TParamMarker> markers = ScanParamMarkers(sql);
    QCOMPARE(markers.size(), 1);
    // The position points at the colon and the length counts it: here 17 and 4. The closing
    // parenthesis is outside, and the :x in the literal gives no marker.
    QCOMPARE(sql.mid(markers[0].position, markers[0].length), QStringLiteral(":P_B"));
}

// The data set builds its parameters from these markers and the server binds
// them by name: a marker one side sees and the other does not is a value lost.
void tst_ParamMarkers::sameAsTheServer_data()
{
    markers_data();
}

void tst_ParamMarkers::sameAsTheServer()
{
    QFETCH(QString, sql);
    QStringList client;
    for (const TParamMarker &m : ScanParamMarkers(sql))
        client << m.name;
    const auto driver = TDbDriver::create(TDbDriver::Sqlite);
    // The lists are compared whole, so order, repeats and letter case have to agree as well as the
    // set of names.
    QCOMPARE(client, TStatementAdapter(*driver).adapt(sql).markers);
}

QTEST_GUILESS_MAIN(tst_ParamMarkers)
#include "tst_ParamMarkers.moc"
