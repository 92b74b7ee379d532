/*
 * Checks how a filter clause written as SQL text becomes a condition with bound values, and how a
 * condition is joined to a statement. Parse reads the clause against a list of known columns;
 * Sql() then gives the text with :P_HPV_n markers and Params() the values under the same names. A
 * clause it cannot read ends in an Exception whose message names the offending spot. The oversized
 * and deeply nested clauses go through RunOnHostStack, so that recursion meets the host's stack
 * limits. SelectListColumns and AppendCondition work on whole statements and are tested apart.
 */
#include "Exception.h"
#include "HostStack.h"
#include "TConditionClause.h"

#include <QTest>

using Params = QList<QPair<QString, QVariant>>;
// Lets the list travel in a test data column. The alias is needed because the comma between the
// template arguments would split the macro's argument in two.
Q_DECLARE_METATYPE(Params)

namespace {
// NOM_BEPA appears under both A and X, so its bare name is ambiguous; CAS_CONT appears once and
// can be written without its prefix.
const QStringList kColumns{QStringLiteral("A.CAS_CONT"), QStringLiteral("A.COD_EMPL"),
                           QStringLiteral("A.EST_SOLI"), QStringLiteral("A.FEC_INIC"),
                           QStringLiteral("B.COD_RESP"), QStringLiteral("BI_EMPLE.NOM_EMPL"),
                           QStringLiteral("A.NOM_BEPA"), QStringLiteral("X.NOM_BEPA")};
}

class tst_TConditionClause : public QObject
{
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void hostile_data();
    void hostile();
    void selectList();
    void appendCondition_data();
    void appendCondition();
};

void tst_TConditionClause::accepted_data()
{
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<Params>("params");

    // Numbers the expected parameters from 1 in the order given, which is the order in which the
    // values stand in the clause.
    const auto p = [](std::initializer_list<QVariant> values) {
        Params out;
        int n = 0;
        for (const QVariant &v : values)
            out.append({QStringLiteral("P_HPV_%1").arg(++n), v});
        return out;
    };
    // An empty clause means no condition and gives empty SQL, without even the parentheses; a lone
    // AND is refused instead.
    QTest::newRow("empty") << "" << "" << Params{};
    // The leading AND is dropped and the whole is wrapped in parentheses, so an OR inside cannot
    // mix with conditions joined to it later.
    QTest::newRow("host's clause") << "AND A.COD_EMPL = 15" << "(A.COD_EMPL = :P_HPV_1)" << p({15ll});
    // The column comes out as spelled in the list, not as typed.
    QTest::newRow("lower-case key words, bare column")
        << "and cas_cont = 7" << "(A.CAS_CONT = :P_HPV_1)" << p({7ll});
    // The doubled quote becomes a single one and the text stays a bound value, so no part of it
    // shows up in the SQL.
    QTest::newRow("text with a doubled quote")
        << "AND A.EST_SOLI = 'P''; DROP TABLE NM_TERET --'"
        << "(A.EST_SOLI = :P_HPV_1)" << p({QStringLiteral("P'; DROP TABLE NM_TERET --")});
    QTest::newRow("or, not, parentheses")
        << "AND (A.CAS_CONT = 1 OR NOT A.CAS_CONT >= 2.5) AND B.COD_RESP <> -3"
        << "((A.CAS_CONT = :P_HPV_1 OR NOT A.CAS_CONT >= :P_HPV_2) AND B.COD_RESP <> :P_HPV_3)"
        << p({1ll, 2.5, -3ll});
    QTest::newRow("in list") << "AND A.EST_SOLI IN ('A', 'R')"
                             << "(A.EST_SOLI IN (:P_HPV_1, :P_HPV_2))" << p({"A", "R"});
    QTest::newRow("not in, not like")
        << "AND A.EST_SOLI NOT IN ('P') AND BI_EMPLE.NOM_EMPL NOT LIKE 'ANA%'"
        << "(A.EST_SOLI NOT IN (:P_HPV_1) AND BI_EMPLE.NOM_EMPL NOT LIKE :P_HPV_2)" << p({"P", "ANA%"});
    QTest::newRow("between") << "AND A.FEC_INIC BETWEEN '2026-01-01' AND '2026-12-31'"
                             << "(A.FEC_INIC BETWEEN :P_HPV_1 AND :P_HPV_2)"
                             << p({"2026-01-01", "2026-12-31"});
    // NULL is part of the operator, so it takes no parameter.
    QTest::newRow("is null, is not null") << "AND A.COD_EMPL IS NULL OR B.COD_RESP IS NOT NULL"
                                          << "(A.COD_EMPL IS NULL OR B.COD_RESP IS NOT NULL)" << Params{};
    QTest::newRow("!= becomes <>") << "AND A.CAS_CONT != 4" << "(A.CAS_CONT <> :P_HPV_1)" << p({4ll});
    QTest::newRow("qualified name picks among same bare names")
        << "AND X.NOM_BEPA = 'x'" << "(X.NOM_BEPA = :P_HPV_1)" << p({"x"});
}

void tst_TConditionClause::accepted()
{
    QFETCH(QString, clause);
    QFETCH(QString, sql);
    QFETCH(Params, params);
    const TConditionClause c = TConditionClause::Parse(clause, kColumns);
    QCOMPARE(c.Sql(), sql);
    QCOMPARE(c.Params(), params);
}

void tst_TConditionClause::refused_data()
{
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown column") << "AND A.PASSWORD = 1" << "«A.PASSWORD»";
    QTest::newRow("ambiguous bare column") << "AND NOM_BEPA = 'x'" << "ambigua «NOM_BEPA»";
    QTest::newRow("sub-select") << "AND A.CAS_CONT IN (SELECT CAS_CONT FROM NM_TERET)" << "«SELECT»";
    // An operator must be followed by a value, so reading stops at A, before the dot and the rest
    // of the name.
    QTest::newRow("column compared with column") << "AND A.CAS_CONT = A.COD_EMPL" << "«A»";
    // A word where a column is expected is looked up as a column, so a function name fails as an
    // unknown one.
    QTest::newRow("function call") << "AND UPPER(A.EST_SOLI) = 'P'" << "la columna «UPPER»";
    QTest::newRow("statement separator") << "AND A.CAS_CONT = 1; DELETE FROM NM_TERET" << "«;»";
    // Comments are not skipped: the first dash already fails.
    QTest::newRow("comment") << "AND A.CAS_CONT = 1 -- x" << "«-»";
    QTest::newRow("unclosed text") << "AND A.EST_SOLI = 'P" << "un texto sin cerrar";
    QTest::newRow("bare AND") << "AND" << "una condición vacía";
    // AND counts just as a whole word; glued to a name it becomes part of the column.
    QTest::newRow("word glued to AND") << "ANDA.CAS_CONT = 1" << "la columna «ANDA.CAS_CONT»";
    QTest::newRow("missing operand") << "AND A.CAS_CONT =" << "el final de la condición";
    QTest::newRow("unbalanced parenthesis") << "AND (A.CAS_CONT = 1" << "el final de la condición";
    QTest::newRow("trailing junk") << "AND A.CAS_CONT = 1 2" << "«2»";
}

void tst_TConditionClause::refused()
{
    QFETCH(QString, clause);
    QFETCH(QString, named);
    try {
        TConditionClause::Parse(clause, kColumns);
        QFAIL("the clause was accepted");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("No se puede aplicar la condición del filtro")),
                 qPrintable(e.Message()));
        // The common opening alone would let a clause fail for the wrong reason, so the message
        // must also name the expected spot.
        QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
    }
}

void tst_TConditionClause::hostile_data()
{
    // sql: the rendered condition of a clause accepted; empty when it is
    // refused with a message that holds refusal.
    QTest::addColumn<QString>("clause");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");

    const QString predicate = QStringLiteral("A.CAS_CONT = 1");
    const QString rendered = QStringLiteral("A.CAS_CONT = :P_HPV_1");
    const auto times = [](const QString &piece, int n) { return piece.repeated(n); };
    const auto nested = [&](const QString &open, const QString &close, int n) {
        return QStringLiteral("AND ") + times(open, n) + predicate + times(close, n);
    };
    const auto tooLong = [](qsizetype size) {
        return QStringLiteral("tiene %1 caracteres y no puede pasar de 32767").arg(size);
    };
    // The position counts from 1 and points at the token that opens level 201. With "AND " in
    // front, 200 parentheses fill 5 to 204, giving 205; 200 times "NOT " gives 4 + 800 + 1 = 805;
    // 100 times "(NOT " gives 4 + 500 + 1 = 505.
    const auto tooDeep = [](int pos) {
        return QStringLiteral("anida más de 200 niveles de paréntesis o NOT (posición %1)").arg(pos);
    };

    const int million = 1'000'000;
    // The 4 is the length of "AND ". Length is checked before anything is read, so these rows
    // report the size and not the nesting.
    QTest::newRow("10^6 '('") << "AND " + times("(", million) << "" << tooLong(million + 4);
    QTest::newRow("10^6 '['") << "AND " + times("[", million) << "" << tooLong(million + 4);
    QTest::newRow("10^6 NOT") << "AND " + times("NOT ", million) << "" << tooLong(4 * million + 4);
    // 18 is "AND " plus the 14 characters of the predicate.
    QTest::newRow("10^6 '(' around a predicate")
        << nested("(", ")", million) << "" << tooLong(2 * million + 18);

    // Within the length limit, deep enough to overflow a recursion on the
    // host's stack.
    QTest::newRow("16,000 '(' around a predicate") << nested("(", ")", 16000) << "" << tooDeep(205);
    // The depth limit is met long before the missing closing parentheses could be noticed.
    QTest::newRow("16,000 unclosed '('") << "AND " + times("(", 16000) << "" << tooDeep(205);
    QTest::newRow("8,000 NOT") << nested("NOT ", "", 8000) << "" << tooDeep(805);
    QTest::newRow("5,000 '(NOT ' mixed") << nested("(NOT ", ")", 5000) << "" << tooDeep(505);
    QTest::newRow("30,000 '['") << "AND " + times("[", 30000) << "" << "no se entiende «[» (posición 5)";
    QTest::newRow("30,000 ')'") << "AND " + times(")", 30000) << "" << "no se entiende «)» (posición 5)";

    // The outer pair that the rendering adds is not counted as a level.
    QTest::newRow("200 '(', the limit")
        << nested("(", ")", 200) << "(" + times("(", 200) + rendered + times(")", 200) + ")" << "";
    QTest::newRow("201 '('") << nested("(", ")", 201) << "" << tooDeep(205);
    QTest::newRow("200 NOT, the limit") << nested("NOT ", "", 200) << "(" + times("NOT ", 200) + rendered + ")"
                                        << "";
    QTest::newRow("201 NOT") << nested("NOT ", "", 201) << "" << tooDeep(805);
    // A parenthesis and a NOT count one level each, so 100 pairs reach the limit of 200.
    QTest::newRow("100 '(NOT ', the limit")
        << nested("(NOT ", ")", 100) << "(" + times("(NOT ", 100) + rendered + times(")", 100) + ")" << "";
    QTest::newRow("100 '(NOT ' and one NOT more")
        << "AND " + times("(NOT ", 100) + "NOT " + predicate + times(")", 100) << "" << tooDeep(505);

    // Levels are counted around the current token, not over the clause.
    QString sequence = QStringLiteral("AND ") + times("(" + times("(", 199) + predicate + times(")", 199) + ") OR ", 40)
                       + predicate;
    QString sequenceSql;
    // Built in a loop because parameter numbers run on across the groups; the last predicate,
    // outside them, gets number 41.
    for (int k = 1; k <= 40; ++k)
        sequenceSql += times("(", 200) + QStringLiteral("A.CAS_CONT = :P_HPV_%1").arg(k) + times(")", 200) + " OR ";
    QTest::newRow("40 clauses of 200 levels side by side")
        << sequence << "(" + sequenceSql + "A.CAS_CONT = :P_HPV_41)" << "";

    const QString clause = QStringLiteral("AND ") + predicate;
    // The padding counts towards the length although it leaves no trace in the rendered condition.
    QTest::newRow("32,767 characters, the limit")
        << clause.leftJustified(32767, u' ') << "(" + rendered + ")" << "";
    QTest::newRow("32,768 characters") << clause.leftJustified(32768, u' ') << "" << tooLong(32768);
}

void tst_TConditionClause::hostile()
{
    QFETCH(QString, clause);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    // Gives the SQL or the error message as one string. The exception is caught inside the
    // callable, so none has to cross RunOnHostStack.
    const QString outcome = RunOnHostStack([&] {
        try {
            return TConditionClause::Parse(clause, kColumns).Sql();
        } catch (const Exception &e) {
            return e.Message();
        }
    });
    if (refusal.isEmpty()) {
        QCOMPARE(outcome, sql);
        return;
    }
    // Cut to 200 characters because an outcome can be as long as the clause itself, which would
    // flood the report.
    QVERIFY2(outcome.startsWith(QStringLiteral("No se puede aplicar la condición del filtro: ")), qPrintable(outcome.left(200)));
    QVERIFY2(outcome.contains(refusal), qPrintable(outcome.left(200)));
}

void tst_TConditionClause::selectList()
{
    // The commas inside the sub-select's parentheses and inside 'a,b' must not split the list.
    // Items that are not plain columns are left out, with their aliases.
    const QString query = QStringLiteral(
        " SELECT A.ACT_USUA, A.CAS_CONT, B.COD_RESP, BI_EMPLE.NOM_EMPL, "
        "(SELECT X.Y FROM T X) AS DtfX, CONCAT(A.B, 'a,b') AS C, A.FEC_ESCR FROM NM_TERET A, WF_NHTAR B");
    QCOMPARE(TConditionClause::SelectListColumns(query),
             (QStringList{"A.ACT_USUA", "A.CAS_CONT", "B.COD_RESP", "BI_EMPLE.NOM_EMPL", "A.FEC_ESCR"}));
}

void tst_TConditionClause::appendCondition_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("result");
    // AND binds tighter than OR, so without the parentheses the new condition would restrict just
    // the second half. The WHERE inside the quoted text must not be taken for the key word.
    QTest::newRow("or kept apart from the new condition")
        << "SELECT A.X FROM T A WHERE A.X = 1 OR A.Y = 'WHERE'"
        << "SELECT A.X FROM T A WHERE ( A.X = 1 OR A.Y = 'WHERE') AND (C)";
    QTest::newRow("no where") << "SELECT A.X FROM T A" << "SELECT A.X FROM T A WHERE (C)";
    QTest::newRow("where of a sub-select is not the outer one")
        << "SELECT (SELECT 1 FROM U WHERE U.K = 2) AS Z FROM T"
        << "SELECT (SELECT 1 FROM U WHERE U.K = 2) AS Z FROM T WHERE (C)";
    // An empty result means the statement must be refused: a condition added at the end would land
    // after ORDER BY.
    QTest::newRow("order by") << "SELECT A.X FROM T A ORDER BY A.X" << "";
    // Here a condition at the end would filter the second SELECT alone.
    QTest::newRow("union") << "SELECT X FROM T WHERE X = 1 UNION SELECT X FROM U" << "";
    // The line break that ends the comment has to stay before the closing parenthesis, or the
    // parenthesis would become part of the comment.
    QTest::newRow("key words in comments")
        << "SELECT A.X FROM T A /* ORDER BY A.X */ WHERE A.X = 1 -- sin GROUP\n"
        << "SELECT A.X FROM T A /* ORDER BY A.X */ WHERE ( A.X = 1 -- sin GROUP\n) AND (C)";
    QTest::newRow("quoted name spelling WHERE") << "SELECT \"WHERE\" FROM T" << "SELECT \"WHERE\" FROM T WHERE (C)";
}

void tst_TConditionClause::appendCondition()
{
    QFETCH(QString, statement);
    QFETCH(QString, result);
    if (result.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Exception, TConditionClause::AppendCondition(statement, "(C)"));
        return;
    }
    QCOMPARE(TConditionClause::AppendCondition(statement, "(C)"), result);
}

QTEST_APPLESS_MAIN(tst_TConditionClause)
#include "tst_TConditionClause.moc"
