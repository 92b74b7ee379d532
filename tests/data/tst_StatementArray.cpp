// The statement arrays of the decision's inserts, built from named values.

#include "Exception.h"
#include "StatementArray.h"

#include <QDateTime>
#include <QTest>

// Runs BuildStatementArray over a table of statements and named values, and checks either the list
// it returns or the message of the Exception it throws. Each row of build_data carries both
// expectations; a non-empty error sends build down the refusal path, where the array column is not
// looked at. An accepted list holds the statement text first and then one value per marker, in
// marker order.
class tst_StatementArray : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
};

namespace {

const QString kInsert = QStringLiteral("INSERT INTO T (A, B, C) VALUES (:P_A, :P_B, :P_C)");

// Each name with the value at the same place.
QList<TNamedValue> named(const QStringList &names, const QVariantList &values)
{
    // The two lists pair up by index, so values needs at least as many entries as names. Names are
    // passed on as given, duplicates included, because some rows rely on them.
    QList<TNamedValue> pairs;
    for (qsizetype i = 0; i < names.size(); ++i)
        pairs.append({names.at(i), values.at(i)});
    return pairs;
}

// The description of the statement is fixed, so this fits only rows whose text inserts into T.
// Several problems come in as one string, already joined with "; ".
QString refused(const QString &problems)
{
    return QStringLiteral("Los valores de la sentencia INSERT INTO T no corresponden a sus parámetros: %1.")
        .arg(problems);
}

} // namespace

void tst_StatementArray::build_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QVariantList>("array"); // after the text; empty when refused
    QTest::addColumn<QString>("error");

    const QDateTime when(QDate(9999, 12, 31), QTime(0, 0));
    // Three different types, so a value that lands at the wrong marker differs in type as well as
    // in content.
    const QVariantList abc{QVariant(qint32(7)), QVariant(2.5), QVariant(QStringLiteral("x"))};

    QTest::newRow("in marker order")
        << kInsert << QStringList{"P_A", "P_B", "P_C"} << abc << abc << QString();
    QTest::newRow("reordered")
        << kInsert << QStringList{"P_C", "P_A", "P_B"}
        << QVariantList{QStringLiteral("x"), qint32(7), 2.5} << abc << QString();
    QTest::newRow("letter case of the name")
        << QStringLiteral("INSERT INTO T (A) VALUES (:p_MAT_INMO)") << QStringList{"P_MAT_INMO"}
        << QVariantList{QStringLiteral("m")} << QVariantList{QStringLiteral("m")} << QString();
    // Two pairs fill three places: the markers read :P_A, :P_B, :p_a, which gives 1, when, 1.
    QTest::newRow("repeated marker takes its value at each place")
        << QStringLiteral("UPDATE T SET A = :P_A, B = :P_B WHERE A <> :p_a") << QStringList{"P_B", "P_A"}
        << QVariantList{when, qint32(1)} << QVariantList{qint32(1), when, qint32(1)} << QString();
    // Only :P_A counts here: :P_X sits inside a quoted literal, ::text is a cast and :P_Y follows
    // a comment mark. One value is therefore enough, and nothing is reported missing.
    QTest::newRow("colons that are no markers")
        << QStringLiteral("INSERT INTO T (A, B) VALUES (':P_X', :P_A::text) -- :P_Y") << QStringList{"P_A"}
        << QVariantList{QStringLiteral("a")} << QVariantList{QStringLiteral("a")} << QString();
    QTest::newRow("no markers")
        << QStringLiteral("DELETE FROM T") << QStringList{} << QVariantList{} << QVariantList{} << QString();

    QTest::newRow("missing")
        << kInsert << QStringList{"P_A", "P_C"} << QVariantList{1, 2} << QVariantList{}
        << refused(QStringLiteral("falta el valor de :P_B"));
    QTest::newRow("extra")
        << kInsert << QStringList{"P_A", "P_B", "P_C", "P_D"} << QVariantList{1, 2, 3, 4} << QVariantList{}
        << refused(QStringLiteral("sobra el valor de :P_D, que no es un parámetro de la sentencia"));
    QTest::newRow("duplicate")
        << kInsert << QStringList{"P_A", "P_B", "P_A", "P_C"} << QVariantList{1, 2, 3, 4} << QVariantList{}
        << refused(QStringLiteral(":P_A tiene más de un valor"));
    // The message spells the name as the second pair does, :p_c, not as the statement does.
    QTest::newRow("duplicate in another letter case")
        << kInsert << QStringList{"P_A", "P_B", "P_C", "p_c"} << QVariantList{1, 2, 3, 4} << QVariantList{}
        << refused(QStringLiteral(":p_c tiene más de un valor"));
    QTest::newRow("a marker inside a literal takes no value")
        << QStringLiteral("INSERT INTO T (A) VALUES (':P_A')") << QStringList{"P_A"} << QVariantList{1}
        << QVariantList{}
        << refused(QStringLiteral("sobra el valor de :P_A, que no es un parámetro de la sentencia"));
    // Fixes the order of the problems too: first those of the pairs in the order given (P_X, then
    // the second P_B), then the markers left without a value in statement order (A, C).
    QTest::newRow("every mismatch at once")
        << kInsert << QStringList{"P_B", "P_X", "P_B"} << QVariantList{1, 2, 3} << QVariantList{}
        << refused(QStringLiteral("sobra el valor de :P_X, que no es un parámetro de la sentencia; "
                                  ":P_B tiene más de un valor; falta el valor de :P_A; falta el valor de :P_C"));
}

void tst_StatementArray::build()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    QFETCH(QVariantList, array);
    QFETCH(QString, error);

    if (!error.isEmpty()) {
        try {
            BuildStatementArray(text, named(names, values));
            QFAIL("the values were accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), error);
        }
        return;
    }

    const QVariantList built = BuildStatementArray(text, named(names, values));
    QCOMPARE(built.value(0), QVariant(text));
    // Equal lists have equal lengths, which keeps at(i + 1) below in range. The types need their
    // own check because QVariant can compare numbers of different types as equal.
    QCOMPARE(built.mid(1), array);
    // Each value keeps its own type: the server binds it as it comes.
    for (qsizetype i = 0; i < array.size(); ++i)
        QCOMPARE(built.at(i + 1).metaType(), array.at(i).metaType());
}

QTEST_GUILESS_MAIN(tst_StatementArray)
#include "tst_StatementArray.moc"
