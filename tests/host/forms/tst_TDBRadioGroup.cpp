// The data-aware radio group on the offscreen display, bound to a data set of
// the real application server on a fresh SQLite file with the demo data.

#include "BoundDataSet.h"
#include "TDBRadioGroup.h"
#include "TField.h"

#include <QRadioButton>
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

// Checks the group in both directions: a move or a cancel in the data set must change the checked
// button, and a click must change the field. The tests address the rows of kMarks by record
// number: 1 holds 's', 2 holds 'S', 3 is null and 4 holds 'N'. Changing the query or its order
// therefore means changing the record numbers too.
class tst_TDBRadioGroup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checksTheItemOfTheFieldsValue_data();
    void checksTheItemOfTheFieldsValue();
    void clickEditsAndWritesTheItemsValue();
    void readOnlyKeepsTheField();
    void buttonsFillTheColumnsRowByRow();

private:
    // On the button's indicator (a radio button takes clicks on its
    // indicator and caption only).
    void clickItem(int index)
    {
        QRadioButton *button = m_group->Button(index);
        // Half the height meets the indicator's middle whatever height the layout gives the
        // button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Reads the current record's field, so a value the group wrote shows before any post.
    QString mark() { return m_marks->FieldByName(QStringLiteral("IND_MARC"))->AsString(); }

    std::unique_ptr<BoundDataSet> m_bound;
    // Points into m_bound and is valid until that is reset.
    SClientDataSet *m_marks = nullptr;
    std::unique_ptr<TDBRadioGroup> m_group;
};

void tst_TDBRadioGroup::init()
{
    m_bound = std::make_unique<BoundDataSet>(kMarks);
    m_marks = &m_bound->DataSet();
    m_group = std::make_unique<TDBRadioGroup>();
    m_group->resize(200, 80);
    // The two lists run in parallel: the first caption goes with 'S', the second with 'N'. A
    // single '&' marks the shortcut letter.
    m_group->SetItems({QStringLiteral("&Sí"), QStringLiteral("&No")}, {QStringLiteral("S"), QStringLiteral("N")});
    m_group->setDataSource(m_bound->Source());
    m_group->setDataField(QStringLiteral("IND_MARC"));
    m_group->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_group.get()));
}

void tst_TDBRadioGroup::cleanup()
{
    // The group is destroyed before the data source it is bound to.
    m_group.reset();
    m_bound.reset();
}

// An itemIndex of -1 stands for no button checked.
void tst_TDBRadioGroup::checksTheItemOfTheFieldsValue_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("itemIndex");
    const QStringList items{QStringLiteral("&Sí"), QStringLiteral("&No")};
    const QStringList values{QStringLiteral("S"), QStringLiteral("N")};
    QTest::newRow("'S'") << items << values << 2 << 0;
    QTest::newRow("'N'") << items << values << 4 << 1;
    // Values are compared with regard to case, so 's' does not check the item for 'S'.
    QTest::newRow("'s': no value in another case") << items << values << 1 << -1;
    QTest::newRow("null") << items << values << 3 << -1;
    const QStringList captions{QStringLiteral("&S"), QStringLiteral("&N")};
    // With an empty value list the caption serves as the value: "&N" without its mark is "N",
    // which equals record 4's mark and gives index 1.
    QTest::newRow("no values: the caption without '&'") << captions << QStringList() << 4 << 1;
}

void tst_TDBRadioGroup::checksTheItemOfTheFieldsValue()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, values);
    QFETCH(int, recNo);
    QFETCH(int, itemIndex);
    // The items are replaced while the group is already bound, so the new buttons have to follow
    // the field without a new binding.
    m_group->SetItems(items, values);
    m_marks->setRecNo(recNo);
    QCOMPARE(m_group->ItemIndex(), itemIndex);
    // Looks at the buttons themselves as well as the index; with -1 every one of them must be
    // unchecked.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(m_group->Button(i)->isChecked(), i == itemIndex);
}

void tst_TDBRadioGroup::clickEditsAndWritesTheItemsValue()
{
    // Starts from the null record, so the first click has to work with nothing checked.
    m_marks->setRecNo(3);
    QCOMPARE(m_group->ItemIndex(), -1);
    clickItem(1);
    QCOMPARE(m_marks->State(), dsEdit);
    // The click writes the field at once; no change of focus or post is needed.
    QCOMPARE(mark(), QStringLiteral("N"));
    QCOMPARE(m_group->ItemIndex(), 1);
    clickItem(0);
    QCOMPARE(mark(), QStringLiteral("S"));
    QCOMPARE(m_group->ItemIndex(), 0);
    m_marks->Cancel();
    // Back to null, the group must uncheck the button the click had checked and show no item.
    QCOMPARE(m_group->ItemIndex(), -1);
}

void tst_TDBRadioGroup::readOnlyKeepsTheField()
{
    m_group->SetReadOnly(true);
    m_marks->setRecNo(2);
    // Clicks the other item than the field's 'S', so a click that got through would show in the
    // state, the field and the index.
    clickItem(1);
    QCOMPARE(m_marks->State(), dsBrowse);
    QCOMPARE(mark(), QStringLiteral("S"));
    QCOMPARE(m_group->ItemIndex(), 0);
}

void tst_TDBRadioGroup::buttonsFillTheColumnsRowByRow()
{
    // Three items in two columns: A and B share the first row, C starts the second under A.
    m_group->SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {}, 2);
    const QRect a = m_group->Button(0)->geometry();
    const QRect b = m_group->Button(1)->geometry();
    const QRect c = m_group->Button(2)->geometry();
    QCOMPARE(b.top(), a.top());
    QVERIFY2(b.left() > a.right(), "the second item starts the second column");
    QCOMPARE(c.left(), a.left());
    QVERIFY2(c.top() > a.bottom(), "the third item starts the second row");
    // B reaches furthest right and C furthest down, so these two stand for the whole layout.
    QVERIFY(m_group->contentsRect().contains(b));
    QVERIFY(m_group->contentsRect().contains(c));
}

QTEST_MAIN(tst_TDBRadioGroup)
#include "tst_TDBRadioGroup.moc"
