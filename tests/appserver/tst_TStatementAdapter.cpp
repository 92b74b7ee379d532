// The rewrite of the module's Oracle-dialect statements, for both databases:
// what must change, and what must stay exactly as written.

#include "Exception.h"
#include "HostStack.h"
#include "TDbDriver.h"
#include "TSqlTokenizer.h"
#include "TStatementAdapter.h"

#include <QTest>

class tst_StatementAdapter : public QObject
{
    Q_OBJECT
private slots:
    void adapt_data();
    void adapt();
    void deepNesting_data();
    void deepNesting();
    void words_data();
    void words();
    void splitStatements();
};

void tst_StatementAdapter::adapt_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("postgres");
    // Marker names without their colon, in the order of their places in the text; a caller can
    // fill the placeholders from this list one by one.
    QTest::addColumn<QStringList>("markers");

    // A repeated marker gets a placeholder of its own: the second :P_A becomes $3, not $1 again,
    // and P_A is listed twice. Names keep their letter case, as p_B shows.
    QTest::newRow("markers in order, one repeated")
        << "SELECT * FROM T WHERE A = :P_A AND B = :p_B OR A = :P_A"
        << "SELECT * FROM T WHERE A = ? AND B = ? OR A = ?"
        << "SELECT * FROM T WHERE A = $1 AND B = $2 OR A = $3"
        << QStringList{"P_A", "p_B", "P_A"};
    // TRUNC(SYSDATE) has to be taken as a whole. Were SYSDATE replaced on its own, a TRUNC around
    // the new expression would remain. The third value shows that small letters and blanks inside
    // the call change nothing.
    QTest::newRow("SYSDATE and TRUNC(SYSDATE)")
        << "VALUES (SYSDATE, TRUNC(SYSDATE), trunc ( sysdate ))"
        << "VALUES (strftime('%Y-%m-%d %H:%M:%S.000','now','localtime'), strftime('%Y-%m-%d 00:00:00.000','now','localtime'), strftime('%Y-%m-%d 00:00:00.000','now','localtime'))"
        << "VALUES (LOCALTIMESTAMP(0), CAST(CURRENT_DATE AS TIMESTAMP(0)), CAST(CURRENT_DATE AS TIMESTAMP(0)))"
        << QStringList{};
    // SYSDATE as part of a longer name, as a qualified column, in a literal, as a quoted name and
    // in a line comment is not the function, and the markers inside the literal and the comment
    // are not markers, hence the empty list.
    QTest::newRow("look-alikes stay")
        << "SELECT SYSDATE_X, A.SYSDATE, 'SYSDATE :P_X', \"SYSDATE\", X_SYSDATE FROM T -- SYSDATE :P_Y\n"
        << "SELECT SYSDATE_X, A.SYSDATE, 'SYSDATE :P_X', \"SYSDATE\", X_SYSDATE FROM T -- SYSDATE :P_Y\n"
        << "SELECT SYSDATE_X, A.SYSDATE, 'SYSDATE :P_X', \"SYSDATE\", X_SYSDATE FROM T -- SYSDATE :P_Y\n"
        << QStringList{};
    // The doubled quote does not end the literal. If it did, :NOT would count as a marker and the
    // quotes after it would pair up wrongly.
    QTest::newRow("block comment and doubled quotes")
        << "SELECT 'it''s :NOT' /* :NOR SYSDATE */ FROM T WHERE X = :YES"
        << "SELECT 'it''s :NOT' /* :NOR SYSDATE */ FROM T WHERE X = ?"
        << "SELECT 'it''s :NOT' /* :NOR SYSDATE */ FROM T WHERE X = $1"
        << QStringList{"YES"};
    QTest::newRow("TRUNC of something else stays")
        << "SELECT TRUNC(FEC_INIC) FROM T"
        << "SELECT TRUNC(FEC_INIC) FROM T"
        << "SELECT TRUNC(FEC_INIC) FROM T"
        << QStringList{};
    // A null part must count as empty text. In SQLite a null operand makes the whole || null, so
    // both operands are wrapped in COALESCE; PostgreSQL's CONCAT skips nulls itself, and the cast
    // gives $1 a type. The inner call is rewritten before it becomes an argument of the outer one.
    QTest::newRow("nested CONCAT with markers inside")
        << "SELECT CONCAT(CONCAT(BI_EMPLE.NOM_EMPL,' '), :P_X) FROM BI_EMPLE WHERE A = :P_Y"
        << "SELECT (COALESCE((COALESCE(BI_EMPLE.NOM_EMPL,'') || COALESCE(' ','')),'') || COALESCE(?,'')) FROM BI_EMPLE WHERE A = ?"
        << "SELECT CONCAT(CAST(CONCAT(CAST(BI_EMPLE.NOM_EMPL AS TEXT), CAST(' ' AS TEXT)) AS TEXT), CAST($1 AS TEXT)) FROM BI_EMPLE WHERE A = $2"
        << QStringList{"P_X", "P_Y"};
    // Arguments are split only at commas of the call's own level and outside literals: COALESCE(A,
    // 'x, y') holds two commas and is still one argument.
    QTest::newRow("CONCAT argument with a comma inside a call")
        << "SELECT CONCAT(COALESCE(A, 'x, y'), B) FROM T"
        << "SELECT (COALESCE(COALESCE(A, 'x, y'),'') || COALESCE(B,'')) FROM T"
        << "SELECT CONCAT(CAST(COALESCE(A, 'x, y') AS TEXT), CAST(B AS TEXT)) FROM T"
        << QStringList{};
    QTest::newRow("UPPER with a blank before the parenthesis")
        << " WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) "
        << " WHERE (UPPER (COD_USUA) = UPPER (?)) "
        << " WHERE (UPPER (COD_USUA) = UPPER ($1)) "
        << QStringList{"P_COD_USUA"};
    // The second colon of "::" stands directly before a word, yet "text" must not be read as a
    // marker.
    QTest::newRow("cast and concatenation operators are not markers")
        << "SELECT A::text || B FROM T WHERE C = :C"
        << "SELECT A::text || B FROM T WHERE C = ?"
        << "SELECT A::text || B FROM T WHERE C = $1"
        << QStringList{"C"};
    QTest::newRow("comma join kept")
        << "FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE A.COD_EMPR = B.COD_EMPR"
        << "FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE A.COD_EMPR = B.COD_EMPR"
        << "FROM NM_TERET A, WF_NHTAR B, BI_EMPLE  WHERE A.COD_EMPR = B.COD_EMPR"
        << QStringList{};
    // "Año" shows that a marker name may hold letters beyond ASCII, and 1.5e3 must come through as
    // one number.
    QTest::newRow("unicode and numbers")
        << "SELECT 'Gestión Ñ' FROM T WHERE V = 1.5e3 AND W = :Año"
        << "SELECT 'Gestión Ñ' FROM T WHERE V = 1.5e3 AND W = ?"
        << "SELECT 'Gestión Ñ' FROM T WHERE V = 1.5e3 AND W = $1"
        << QStringList{"Año"};
}

void tst_StatementAdapter::adapt()
{
    QFETCH(QString, input);
    QFETCH(QString, sqlite);
    QFETCH(QString, postgres);
    QFETCH(QStringList, markers);

    const auto sqliteDriver = TDbDriver::create(TDbDriver::Sqlite);
    const auto pgDriver = TDbDriver::create(TDbDriver::Postgres);
    const TAdaptedStatement s = TStatementAdapter(*sqliteDriver).adapt(input);
    const TAdaptedStatement p = TStatementAdapter(*pgDriver).adapt(input);
    QCOMPARE(s.text, sqlite);
    QCOMPARE(p.text, postgres);
    QCOMPARE(s.markers, markers);
    // The marker list does not depend on the database, only the placeholders in the text do.
    QCOMPARE(p.markers, markers);
}

void tst_StatementAdapter::deepNesting_data()
{
    // adapted: the SQLite text of a statement accepted; empty when it is
    // refused for its nesting.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("adapted");

    const auto times = [](const QString &piece, int n) { return piece.repeated(n); };
    // concats(2) gives "SELECT CONCAT(CONCAT(A, B), B) FROM T": the nesting grows in the first
    // argument only.
    const auto concats = [&](int n) {
        return QStringLiteral("SELECT ") + times("CONCAT(", n) + "A" + times(", B)", n) + " FROM T";
    };
    const int million = 1'000'000;
    // Far beyond the limit, the nesting must end in the ordinary refusal and not in an exhausted
    // stack.
    QTest::newRow("10^6 '('") << "SELECT " + times("(", million) << "";
    QTest::newRow("10^6 unclosed CONCAT") << "SELECT " + times("CONCAT(", million) << "";
    QTest::newRow("20,000 nested CONCAT") << concats(20000) << "";
    // One level above the 200 allowed; together with the 200-level rows below it pins the limit
    // from both sides.
    QTest::newRow("201 '(' around a value") << "SELECT " + times("(", 201) + "1" + times(")", 201) << "";
    QTest::newRow("10^6 '[' is no nesting") << "SELECT " + times("[", million) << "SELECT " + times("[", million);
    QTest::newRow("10^6 NOT is no nesting")
        << "SELECT " + times("NOT ", million) << "SELECT " + times("NOT ", million);
    // Closing parentheses without a partner are no nesting and pass through unchanged.
    QTest::newRow("10^6 ')' closing nothing") << "SELECT " + times(")", million) << "SELECT " + times(")", million);

    // Builds the expected text from the inside out: the first turn gives (COALESCE(A,'') ||
    // COALESCE(B,'')), and each later turn puts the text so far in the place of A. 200 turns match
    // the 200 calls of concats(200).
    QString folded = QStringLiteral("A");
    for (int k = 0; k < 200; ++k)
        folded = "(COALESCE(" + folded + ",'') || COALESCE(B,''))";
    QTest::newRow("200 nested CONCAT, the limit") << concats(200) << "SELECT " + folded + " FROM T";
    // The limit is on depth, not on number: 200,000 parentheses are opened here, but the depth
    // returns to 0 after each group.
    QTest::newRow("1,000 calls of 200 levels side by side")
        << "SELECT " + times(times("(", 200) + "1" + times(")", 200) + ", ", 1000) + "1"
        << "SELECT " + times(times("(", 200) + "1" + times(")", 200) + ", ", 1000) + "1";
}

void tst_StatementAdapter::deepNesting()
{
    QFETCH(QString, input);
    QFETCH(QString, adapted);
    const auto driver = TDbDriver::create(TDbDriver::Sqlite);
    // The exception is turned into its message inside the lambda, so it never has to cross
    // RunOnHostStack, and one comparison serves both outcomes.
    const QString outcome = RunOnHostStack([&] {
        try {
            return TStatementAdapter(*driver).adapt(input).text;
        } catch (const EDatabaseError &e) {
            return e.Message();
        }
    });
    QCOMPARE(outcome, adapted.isEmpty() ? QStringLiteral("La sentencia anida más de 200 niveles de paréntesis.")
                                        : adapted);
}

void tst_StatementAdapter::words_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("firstWord");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("several");

    // The first word and the summary come in capitals whatever the statement uses, and the comment
    // before it belongs to neither.
    QTest::newRow("leading blanks and comment") << "  -- x\n insert into NM_RETCE (A) VALUES (1)"
                                                << "INSERT" << "INSERT INTO NM_RETCE" << false;
    // The opening parenthesis is passed over to find the first word, while the closing one counts
    // as a part of the summary.
    QTest::newRow("parenthesised select") << "(SELECT 1)" << "SELECT" << "SELECT 1 )" << false;
    // Only blanks follow the semicolon, so there is no second statement.
    QTest::newRow("trailing semicolon only") << "DELETE FROM T;  " << "DELETE" << "DELETE FROM T" << false;
    // The summary stops at the semicolon and does not mention the second statement.
    QTest::newRow("second statement") << "SELECT 1; DROP TABLE T" << "SELECT" << "SELECT 1" << true;
    QTest::newRow("semicolon inside a literal") << "UPDATE T SET A = ';x'" << "UPDATE" << "UPDATE T SET" << false;
    // A text without words is no error here: it gives empty results.
    QTest::newRow("empty") << "   " << "" << "" << false;
}

void tst_StatementAdapter::words()
{
    QFETCH(QString, input);
    const auto driver = TDbDriver::create(TDbDriver::Sqlite);
    const TAdaptedStatement s = TStatementAdapter(*driver).adapt(input);
    QTEST(s.firstWord, "firstWord");
    QTEST(s.summary, "summary");
    QTEST(s.severalStatements, "several");
}

void tst_StatementAdapter::splitStatements()
{
    // Of the five semicolons only two end a statement; the others stand in the line comment, the
    // literal and the block comment. The comment at the end must not become a third statement.
    const QString script = QStringLiteral("-- header; with a semicolon\n"
                                          "INSERT INTO T VALUES ('a;b');\n"
                                          "/* ; */ INSERT INTO T VALUES (2);\n\n  -- trailing comment\n");
    const QStringList statements = TSqlTokenizer::splitStatements(script);
    QCOMPARE(statements.size(), 2);
    QVERIFY(statements.at(0).contains(QLatin1StringView("'a;b'")));
    // Ending in "VALUES (2)" also shows that the semicolon is not part of the statement.
    QVERIFY(statements.at(1).trimmed().endsWith(QLatin1StringView("VALUES (2)")));
}

// The adapter and the tokenizer work on text alone, so no application object is created.
QTEST_APPLESS_MAIN(tst_StatementAdapter)
#include "tst_TStatementAdapter.moc"
