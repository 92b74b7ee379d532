// Parameters of a data set: rebuilt from the markers of each new query text,
// found by name, typed by their setters and sent in the server's form.

#include "Exception.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "TParam.h"
#include "TParams.h"
#include "TStrings.h"

#include <QTest>

// Checks how a data set derives its parameters from its query text, and how a parameter takes on a
// type and a value. Setting CommandText or editing the SQL lines rebuilds the list; a parameter
// whose name is still used keeps its type but loses its value. Callers must therefore set the text
// first and the values afterwards. The data sets are never opened, so no server is needed, and the
// setter tests use a TParams on its own.
class tst_TParams : public QObject
{
    Q_OBJECT
private slots:
    void rebuiltFromCommandText();
    void rebuiltFromSqlLines();
    void declaredTypeSurvivesRebuild();
    void unknownNameThrows();
    void settersGiveTypes_data();
    void settersGiveTypes();
    void badValueChangesNothing();
    void linesOfText_data();
    void linesOfText();
};

namespace {

// Keeps the order of the list, so the comparisons below check the order of the parameters as well
// as their names.
QStringList names(const TParams &params)
{
    QStringList list;
    for (int i = 0; i < params.Count(); ++i)
        list << params.Items(i).Name();
    return list;
}

} // namespace

void tst_TParams::rebuiltFromCommandText()
{
    SClientDataSet ds;
    ds.setCommandText(QStringLiteral("SELECT * FROM T WHERE A = :pA AND B = ':pNo' AND C = :pa AND D = :pB"));
    // Four markers give two parameters: the quoted :pNo is plain text, and :pa repeats :pA because
    // case is ignored. The first spelling is the one kept.
    QCOMPARE(names(ds.Params()), (QStringList{"pA", "pB"}));
    QCOMPARE(ds.SQL().Count(), 1);

    ds.setCommandText(QString());
    QCOMPARE(ds.Params().Count(), 0);
    QCOMPARE(ds.SQL().Count(), 0);
}

void tst_TParams::rebuiltFromSqlLines()
{
    SClientDataSet ds;
    // Leaves a parameter behind that must be gone once the lines are replaced.
    ds.setCommandText(QStringLiteral("SELECT :viejo"));
    ds.SQL().Clear();
    ds.SQL().Add(QStringLiteral("SELECT * FROM NM_MRETI"));
    ds.SQL().Add(QStringLiteral(" WHERE COD_EMPR = :pCOD_EMPR"));
    ds.SQL().Add(QStringLiteral("   AND COD_RETI = :pCOD_RETI"));
    // Text read back from the lines ends each of them with CR LF, the last one included.
    QCOMPARE(ds.CommandText(), QStringLiteral("SELECT * FROM NM_MRETI\r\n WHERE COD_EMPR = :pCOD_EMPR\r\n"
                                              "   AND COD_RETI = :pCOD_RETI\r\n"));
    QCOMPARE(names(ds.Params()), (QStringList{"pCOD_EMPR", "pCOD_RETI"}));
    // Case is ignored in the lookup too. It returns a reference to the listed parameter, so the
    // second lookup sees the 1.
    ds.Params().ParamByName(QStringLiteral("pcod_empr")).setAsInteger(1);
    QCOMPARE(ds.Params().ParamByName(QStringLiteral("pCOD_EMPR")).AsInteger(), 1);
}

void tst_TParams::declaredTypeSurvivesRebuild()
{
    SClientDataSet ds;
    ds.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR")).setAsSmallInt(5);
    // The marker matches the existing parameter despite its different case. That one stays
    // ftSmallint but loses its 5, while the new name starts as ftUnknown.
    ds.setCommandText(QStringLiteral("SELECT * FROM T WHERE COD_EMPR = :p_cod_empr AND X = :P_NUEVO"));
    const TParam &kept = ds.Params().ParamByName(QStringLiteral("P_COD_EMPR"));
    QCOMPARE(kept.DataType(), ftSmallint);
    QVERIFY(kept.IsNull());
    QCOMPARE(ds.Params().ParamByName(QStringLiteral("P_NUEVO")).DataType(), ftUnknown);
}

void tst_TParams::unknownNameThrows()
{
    SClientDataSet ds;
    ds.setCommandText(QStringLiteral("SELECT :A"));
    try {
        ds.Params().ParamByName(QStringLiteral("NADA"));
        QFAIL("no exception");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Parámetro 'NADA' no encontrado"));
    }
}

void tst_TParams::settersGiveTypes_data()
{
    // The number picks a case in the switch of settersGiveTypes, so a new row needs a matching
    // case there.
    QTest::addColumn<int>("setter");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("sent");
    QTest::newRow("small int") << 0 << int(QMetaType::Short) << QVariant::fromValue(qint16(7));
    QTest::newRow("integer") << 1 << int(QMetaType::Int) << QVariant(7);
    QTest::newRow("float") << 2 << int(QMetaType::Double) << QVariant(7.5);
    QTest::newRow("string") << 3 << int(QMetaType::QString) << QVariant(QStringLiteral("siete"));
    QTest::newRow("date-time") << 4 << int(QMetaType::QDateTime)
                               << QVariant(NaiveDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // Clearing after setAsInteger sends a null that is still typed as an integer.
    QTest::newRow("cleared keeps type") << 5 << int(QMetaType::Int) << QVariant(QMetaType(QMetaType::Int));
}

void tst_TParams::settersGiveTypes()
{
    QFETCH(int, setter);
    QFETCH(int, type);
    QFETCH(QVariant, sent);
    TParams params;
    // Created without a type, so the type that is sent can only come from the setter.
    TParam &p = params.CreateParam(ftUnknown, QStringLiteral("P"));
    switch (setter) {
    case 0: p.setAsSmallInt(7); break;
    case 1: p.setAsInteger(7); break;
    case 2: p.setAsFloat(7.5); break;
    case 3: p.setAsString(QStringLiteral("siete")); break;
    // The clock reading is what counts: this ordinary QDateTime is sent equal to the NaiveDateTime
    // with the same date and time.
    case 4: p.setAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))); break;
    case 5: p.setAsInteger(7); p.Clear(); break;
    }
    const TParamList list = params.ToParamList();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].name, QStringLiteral("P"));
    QCOMPARE(int(list[0].type), type);
    // Checked apart from the value because QVariant equality would accept a 7 of another numeric
    // type.
    QCOMPARE(list[0].value.metaType().id(), sent.metaType().id());
    QCOMPARE(list[0].value.isNull(), sent.isNull());
    if (!sent.isNull())
        QCOMPARE(list[0].value, sent);
}

void tst_TParams::badValueChangesNothing()
{
    TParams params;
    TParam &p = params.CreateParam(ftInteger, QStringLiteral("P"));
    p.setValue(12);
    // The conversion fails before anything is stored, so both the 12 and the declared type remain.
    QVERIFY_THROWS_EXCEPTION(EConvertError, p.setValue(QStringLiteral("doce")));
    QCOMPARE(p.AsInteger(), 12);
    QCOMPARE(p.DataType(), ftInteger);
}

void tst_TParams::linesOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << "SELECT 1\r\n FROM X" << QStringList{"SELECT 1", " FROM X"};
    QTest::newRow("LF and CR alone") << "a\nb\rc" << QStringList{"a", "b", "c"};
    // A break ends a line and does not begin another, so the text that the lines themselves
    // produce splits back into the same lines.
    QTest::newRow("final break adds no line") << "a\r\n" << QStringList{"a"};
    QTest::newRow("empty line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    // Empty text gives no lines at all, not one empty line.
    QTest::newRow("empty") << "" << QStringList{};
}

void tst_TParams::linesOfText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    SClientDataSet ds;
    ds.setCommandText(text);
    QStringList got;
    for (int i = 0; i < ds.SQL().Count(); ++i)
        got << ds.SQL().Strings(i);
    QCOMPARE(got, lines);
}

QTEST_GUILESS_MAIN(tst_TParams)
#include "tst_TParams.moc"
