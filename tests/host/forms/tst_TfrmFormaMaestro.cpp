// The master form destroyed while a control bound to its data source holds a
// change not yet written: the change reaches the field as the control loses
// the focus, and the form, half destroyed by then, is no longer told of it
// (under UBSan, a member call on the destroyed form stops the test). The
// list ordered by a click on a column's title, by the keys and the menu, and
// a column the query does not select refused.

#include "BoundDataSet.h"
#include "Exception.h"
#include "TDBEdit.h"
#include "TField.h"
#include "TVelborDBgrid.h"
#include "TfrmFormaMaestro.h"

#include <QHeaderView>
#include <QScrollArea>
#include <QtTest>
#include <memory>

class tst_TfrmFormaMaestro : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWithAPendingChangeKeepsTheChange();
    void ordersByTitleKeysAndMenu();
};

void tst_TfrmFormaMaestro::destroyedWithAPendingChangeKeepsTheChange()
{
    BoundDataSet bound(QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    auto form = std::make_unique<TfrmFormaMaestro>();
    form->dtsFrm->setDataSet(&bound.DataSet());
    auto *edit = new TDBEdit(form->ScBFrm->widget());
    edit->setDataSource(form->dtsFrm);
    edit->setDataField(QStringLiteral("NOM_EMPL"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" Ines"));
    QCOMPARE(bound.DataSet().State(), dsEdit);

    form.reset();
    QCOMPARE(bound.DataSet().FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Lucía Ines"));
}

namespace {

// The list's (name, code) pairs as the data set holds them, every row read.
QList<QPair<QString, double>> rowsOf(SClientDataSet &list)
{
    QList<QPair<QString, double>> rows;
    for (int recNo = 1; recNo <= list.FetchedCount() || list.FetchMore(); ++recNo)
        rows.append({list.Value(recNo, list.FieldByName(QStringLiteral("NOM_EMPL"))).toString(),
                     list.Value(recNo, list.FieldByName(QStringLiteral("COD_EMPL"))).toDouble()});
    return rows;
}

} // namespace

void tst_TfrmFormaMaestro::ordersByTitleKeysAndMenu()
{
    BoundDataSet bound(QStringLiteral("SELECT E.COD_EMPL, E.NOM_EMPL FROM BI_EMPLE E WHERE E.COD_EMPR = 1"), 3);
    SClientDataSet &list = bound.DataSet();
    list.setPrimaryIndex({QStringLiteral("COD_EMPL")});
    TfrmFormaMaestro form;
    form.dtsFrm->setDataSet(&list);
    form.DBGFrm->SetColumns({{QStringLiteral("COD_EMPL"), -1, {}}, {QStringLiteral("NOM_EMPL"), -1, {}}});
    form.FormCreate(&form);
    form.ShowGrid(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QTRY_VERIFY(form.DBGFrm->hasFocus());
    auto byName = rowsOf(list);
    QVERIFY(byName.size() > 3);
    std::sort(byName.begin(), byName.end());

    QHeaderView *titles = form.DBGFrm->horizontalHeader();
    const QPoint nameTitle(titles->sectionViewportPosition(1) + 5, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, nameTitle);
    QCOMPARE(form.OrderField(), QStringLiteral("NOM_EMPL"));
    QVERIFY(titles->isSortIndicatorShown());
    QCOMPARE(titles->sortIndicatorSection(), 1);
    QCOMPARE(rowsOf(list), byName);
    // Again: the other way, ties still by the key.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, nameTitle);
    QVERIFY(form.OrderDescending());
    auto descending = byName;
    std::stable_sort(descending.begin(), descending.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QCOMPARE(rowsOf(list), descending);

    // The keys: the grid's current column (the code), then the query's own order.
    form.DBGFrm->setCurrentIndex(form.DBGFrm->model()->index(0, 0));
    QTest::keyClick(form.DBGFrm, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form.OrderField(), QStringLiteral("COD_EMPL"));
    QVERIFY(!form.OrderDescending());
    QVERIFY(list.CommandText().endsWith(QStringLiteral(" ORDER BY E.COD_EMPL")));
    QTest::keyClick(form.DBGFrm, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.OrderField(), QString());
    QVERIFY(!titles->isSortIndicatorShown());
    QVERIFY(!list.CommandText().contains(QStringLiteral("ORDER BY")));

    try {
        form.SetOrder(QStringLiteral("COD_EMPR"));
        QFAIL("ordered by a column the query does not select");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("La lista no se puede ordenar por COD_EMPR."));
    }
    QCOMPARE(form.OrderField(), QString());
}

QTEST_MAIN(tst_TfrmFormaMaestro)
#include "tst_TfrmFormaMaestro.moc"
