// The master form destroyed while a control bound to its data source holds a
// change not yet written: the change reaches the field as the control loses
// the focus, and the form, half destroyed by then, is no longer told of it
// (under UBSan, a member call on the destroyed form stops the test).

#include "BoundDataSet.h"
#include "TDBEdit.h"
#include "TField.h"
#include "TfrmFormaMaestro.h"

#include <QScrollArea>
#include <QtTest>
#include <memory>

class tst_TfrmFormaMaestro : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWithAPendingChangeKeepsTheChange();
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

QTEST_MAIN(tst_TfrmFormaMaestro)
#include "tst_TfrmFormaMaestro.moc"
