// The data-aware check box on the offscreen display, bound to a data set of
// the real application server on a fresh SQLite file with the demo data.

#include "BoundDataSet.h"
#include "TDBCheckBox.h"
#include "TField.h"

#include <QtTest>
#include <memory>

namespace {

// One row for each of company 1's employees, by number: the mark as text
// ('s' in lower case, 'S', null or 'N').
const QString kMarks = QStringLiteral(
    "SELECT COD_EMPL, CASE WHEN BOX_MAIL IS NULL THEN NULL WHEN COD_EMPL = 52345678 THEN 's'"
    " WHEN COD_EMPL < 1000000000 THEN 'S' ELSE 'N' END AS IND_MARC"
    " FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL");

} // namespace

// Checks how a TDBCheckBox turns a text field into a check mark and writes a click back to it. The
// setup builds a data set and a box bound to its IND_MARC column before every run of a test
// function, once per data row too. The tests then move, edit or close the data set through
// m_marks, or click the box, and compare the two sides. Edits are not posted.
class tst_TDBCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkedOnlyForTheCheckedValue_data();
    void checkedOnlyForTheCheckedValue();
    void clickEditsAndWritesTheMatchingValue();
    void readOnlyKeepsTheField();
    void closedDataSetLeavesItUnchecked();

private:
    QString mark() { return m_marks->FieldByName(QStringLiteral("IND_MARC"))->AsString(); }

    std::unique_ptr<BoundDataSet> m_bound;
    // Points into m_bound, so it is valid only between init() and cleanup().
    SClientDataSet *m_marks = nullptr;
    std::unique_ptr<TDBCheckBox> m_box;
};

void tst_TDBCheckBox::init()
{
    m_bound = std::make_unique<BoundDataSet>(kMarks);
    m_marks = &m_bound->DataSet();
    m_box = std::make_unique<TDBCheckBox>();
    m_box->SetValueChecked(QStringLiteral("S"));
    m_box->SetValueUnchecked(QStringLiteral("N"));
    m_box->setDataSource(m_bound->Source());
    m_box->setDataField(QStringLiteral("IND_MARC"));
    m_box->show();
    // Mouse clicks need a shown window; when this fails, Qt Test skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_box.get()));
}

void tst_TDBCheckBox::cleanup()
{
    // The box is bound to the source that m_bound owns, so it goes first.
    m_box.reset();
    m_bound.reset();
}

void tst_TDBCheckBox::checkedOnlyForTheCheckedValue_data()
{
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("checked");
    // Record numbers count from 1. Employee 52345678 gives 's' while the checked value is 'S', so
    // the match must ignore case.
    QTest::newRow("'s': the checked value in another case") << 1 << true;
    QTest::newRow("'S'") << 2 << true;
    QTest::newRow("null") << 3 << false;
    QTest::newRow("'N'") << 4 << false;
}

void tst_TDBCheckBox::checkedOnlyForTheCheckedValue()
{
    QFETCH(int, recNo);
    QFETCH(bool, checked);
    m_marks->setRecNo(recNo);
    QCOMPARE(m_box->isChecked(), checked);
}

void tst_TDBCheckBox::clickEditsAndWritesTheMatchingValue()
{
    m_marks->setRecNo(4);
    QVERIFY(!m_box->isChecked());
    QTest::mouseClick(m_box.get(), Qt::LeftButton);
    QCOMPARE(m_marks->State(), dsEdit);
    QVERIFY(m_box->isChecked());
    QCOMPARE(mark(), QStringLiteral("S"));
    QTest::mouseClick(m_box.get(), Qt::LeftButton);
    QVERIFY(!m_box->isChecked());
    QCOMPARE(mark(), QStringLiteral("N"));
    m_marks->Cancel();
    QVERIFY(!m_box->isChecked());
}

void tst_TDBCheckBox::readOnlyKeepsTheField()
{
    m_box->SetReadOnly(true);
    m_marks->setRecNo(2);
    // On an 'S' record, a click that got through would clear the box and start an edit.
    QTest::mouseClick(m_box.get(), Qt::LeftButton);
    QVERIFY(m_box->isChecked());
    QCOMPARE(m_marks->State(), dsBrowse);
    QCOMPARE(mark(), QStringLiteral("S"));
}

void tst_TDBCheckBox::closedDataSetLeavesItUnchecked()
{
    // The data set opens on record 1, 's', so the box starts checked and the close has a mark to
    // clear.
    QVERIFY(m_box->isChecked());
    m_marks->Close();
    QVERIFY(!m_box->isChecked());
    QTest::mouseClick(m_box.get(), Qt::LeftButton);
    QVERIFY(!m_box->isChecked());
}

QTEST_MAIN(tst_TDBCheckBox)
#include "tst_TDBCheckBox.moc"
