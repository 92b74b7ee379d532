// The framework's navigator on the offscreen display, moving and editing a
// data set of the real application server on a fresh SQLite file with the
// demo data (company 1's six employees).

#include "BoundDataSet.h"
#include "TVNavegador.h"

#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Drives the navigator by mouse clicks and by changes to its data set, then compares which buttons
// are enabled, where the data set stands and how the buttons are laid out. init() opens the
// employees and binds the navigator to their data source for each test; cleanup() undoes that in
// reverse. The order by number gives the six records fixed positions, and the expected record
// numbers and button sets depend on them.
const QString kEmployees =
    QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL");

// Keep this in the bar's order from left to right: the width test walks it to compute where the
// next button starts.
const TNavigateBtn kAll[] = {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};

} // namespace

// Lets a button set travel through QVariant, which the test table's columns need.
Q_DECLARE_METATYPE(TButtonSet)

class tst_TVNavegador : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonsEnableAsTheDataSetAllows_data();
    void buttonsEnableAsTheDataSetAllows();
    void emptyDataSetLeavesOnlyRefresh();
    void clicksMoveAndEdit();
    void refreshReopensOrRunsTheFormsRefresh();
    void visibleButtonsShareTheWidth();
    void hintsReplaceTheDefaultsInButtonOrder();

private:
    TButtonSet enabledButtons() const;
    void click(TNavigateBtn button) { QTest::mouseClick(m_navigator->Button(button), Qt::LeftButton); }

    std::unique_ptr<BoundDataSet> m_bound;
    // Points into m_bound and is valid until that is reset.
    SClientDataSet *m_employees = nullptr;
    std::unique_ptr<TVNavegador> m_navigator;
};

void tst_TVNavegador::init()
{
    m_bound = std::make_unique<BoundDataSet>(kEmployees);
    m_employees = &m_bound->DataSet();
    m_navigator = std::make_unique<TVNavegador>();
    m_navigator->setDataSource(m_bound->Source());
    m_navigator->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));
}

void tst_TVNavegador::cleanup()
{
    // The navigator goes first, while the data source it is bound to still exists.
    m_navigator.reset();
    m_bound.reset();
}

// Gathers the state of all ten buttons into one set, so a single comparison also catches a button
// that is enabled but should not be.
TButtonSet tst_TVNavegador::enabledButtons() const
{
    TButtonSet enabled;
    for (TNavigateBtn button : kAll)
        if (m_navigator->Button(button)->isEnabled())
            enabled |= button;
    return enabled;
}

// The flags describe what is done to the data set after the move to recNo. No row expects nbInsert
// or nbDelete: on this data set the navigator leaves them disabled even in the middle of the
// records.
void tst_TVNavegador::buttonsEnableAsTheDataSetAllows_data()
{
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("disableSource");
    QTest::addColumn<TButtonSet>("enabled");
    QTest::newRow("first record") << 1 << false << false << false
                                  << TButtonSet(nbNext | nbLast | nbEdit | nbRefresh);
    QTest::newRow("a middle record") << 3 << false << false << false
                                     << TButtonSet(nbFirst | nbPrior | nbNext | nbLast | nbEdit | nbRefresh);
    // Record 6 is the last of the six, so nbNext and nbLast drop out.
    QTest::newRow("last record") << 6 << false << false << false
                                 << TButtonSet(nbFirst | nbPrior | nbEdit | nbRefresh);
    // Editing exchanges nbEdit for nbPost and nbCancel; the moves and refresh stay available.
    QTest::newRow("editing") << 3 << true << false << false
                             << TButtonSet(nbFirst | nbPrior | nbNext | nbLast | nbPost | nbCancel | nbRefresh);
    // A closed data set disables even refresh, unlike an open one without records.
    QTest::newRow("closed") << 3 << false << true << false << TButtonSet();
    QTest::newRow("data source disabled") << 3 << false << false << true << TButtonSet();
}

void tst_TVNavegador::buttonsEnableAsTheDataSetAllows()
{
    QFETCH(int, recNo);
    QFETCH(bool, edit);
    QFETCH(bool, close);
    QFETCH(bool, disableSource);
    QFETCH(TButtonSet, enabled);
    // The move comes first, since it needs an open data set and would leave a record already in
    // edit.
    m_employees->setRecNo(recNo);
    if (edit)
        m_employees->Edit();
    if (close)
        m_employees->Close();
    // The data set stays open here, so it is the source's own switch that empties the button set.
    if (disableSource)
        m_bound->Source()->setEnabled(false);
    QCOMPARE(enabledButtons(), enabled);
}

void tst_TVNavegador::emptyDataSetLeavesOnlyRefresh()
{
    // No employee belongs to company 99, so the data set opens without records.
    BoundDataSet none(QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 99"));
    m_navigator->setDataSource(none.Source());
    QCOMPARE(enabledButtons(), TButtonSet(nbRefresh));
    // The navigator outlives this local data set and must be unbound before it is destroyed.
    m_navigator->setDataSource(nullptr);
}

void tst_TVNavegador::clicksMoveAndEdit()
{
    // The clicks lead from record 1 to 2, 6, 5 and back to 1.
    click(nbNext);
    QCOMPARE(m_employees->RecNo(), 2);
    click(nbLast);
    QCOMPARE(m_employees->RecNo(), 6);
    click(nbPrior);
    QCOMPARE(m_employees->RecNo(), 5);
    click(nbFirst);
    QCOMPARE(m_employees->RecNo(), 1);
    click(nbEdit);
    QCOMPARE(m_employees->State(), dsEdit);
    click(nbCancel);
    QCOMPARE(m_employees->State(), dsBrowse);
    // A disabled button does nothing.
    click(nbPrior);
    QCOMPARE(m_employees->RecNo(), 1);
}

void tst_TVNavegador::refreshReopensOrRunsTheFormsRefresh()
{
    // Record 4 makes the reopening visible, since a reopened data set stands on record 1 again.
    m_employees->setRecNo(4);
    click(nbRefresh);
    QVERIFY(m_employees->Active());
    QCOMPARE(m_employees->RecNo(), 1);

    int refreshes = 0;
    m_navigator->OnRefresh = [&] { ++refreshes; };
    m_employees->setRecNo(4);
    click(nbRefresh);
    QCOMPARE(refreshes, 1);
    // The handler replaces the reopening instead of adding to it, so the record is still 4.
    QCOMPARE(m_employees->RecNo(), 4);
}

void tst_TVNavegador::visibleButtonsShareTheWidth()
{
    // Four visible buttons share 240 pixels, so each is 60 wide, starting at 0, 60, 120 and 180.
    m_navigator->resize(240, 25);
    m_navigator->SetVisibleButtons(nbFirst | nbPrior | nbNext | nbLast);
    int left = 0;
    for (TNavigateBtn button : kAll) {
        QToolButton *b = m_navigator->Button(button);
        const bool shown = button == nbFirst || button == nbPrior || button == nbNext || button == nbLast;
        QCOMPARE(b->isVisible(), shown);
        // A hidden button takes no room, so the next visible one starts where the last ended.
        if (!shown)
            continue;
        QCOMPARE(b->geometry(), QRect(left, 0, 60, 25));
        left += 60;
    }
}

void tst_TVNavegador::hintsReplaceTheDefaultsInButtonOrder()
{
    QCOMPARE(m_navigator->Button(nbFirst)->toolTip(), QStringLiteral("Primer registro"));
    m_navigator->SetHints({QStringLiteral("Al principio"), QStringLiteral("Atrás")});
    QCOMPARE(m_navigator->Button(nbFirst)->toolTip(), QStringLiteral("Al principio"));
    QCOMPARE(m_navigator->Button(nbPrior)->toolTip(), QStringLiteral("Atrás"));
    // Two hints were given, so the third button keeps its default.
    QCOMPARE(m_navigator->Button(nbNext)->toolTip(), QStringLiteral("Registro siguiente"));
    // An empty list brings the defaults back; it does not blank the hints.
    m_navigator->SetHints({});
    QCOMPARE(m_navigator->Button(nbFirst)->toolTip(), QStringLiteral("Primer registro"));
}

QTEST_MAIN(tst_TVNavegador)
#include "tst_TVNavegador.moc"
