// The one-line data-aware edit on the offscreen display, bound to a data set
// of the real application server on a fresh SQLite file with the demo data.

#include "BoundDataSet.h"
#include "KeysReaching.h"
#include "TDBEdit.h"
#include "TField.h"
#include "TFieldDataLink.h"

#include <QtTest>
#include <memory>

class tst_TDBEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheCurrentRecordAndFollowsMoves();
    void typingEditsAndEndingWritesTheField();
    void cancelShowsTheStoredValueAgain();
    void readOnlyRefusesTyping();
    void closedDataSetShowsNothingAndRefusesTyping();
    void lengthIsTheSmallerOfFieldAndControl();
    void reloadsWhenTheRecordsValuesMayChange();
    void escapeTakesBackWhatWasTyped_data();
    void escapeTakesBackWhatWasTyped();

private:
    std::unique_ptr<BoundDataSet> m_bound;
    // Borrowed from m_bound, which must outlive each use of it.
    SClientDataSet *m_employees = nullptr;
    std::unique_ptr<TDBEdit> m_edit;
};

void tst_TDBEdit::init()
{
    m_bound = std::make_unique<BoundDataSet>(
        QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    m_employees = &m_bound->DataSet();
    m_edit = std::make_unique<TDBEdit>();
    m_edit->setDataSource(m_bound->Source());
    m_edit->setDataField(QStringLiteral("NOM_EMPL"));
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
}

void tst_TDBEdit::cleanup()
{
    // The edit is bound to the source inside m_bound, so it is destroyed before it.
    m_edit.reset();
    m_bound.reset();
}

void tst_TDBEdit::showsTheCurrentRecordAndFollowsMoves()
{
    QCOMPARE(m_edit->text(), QStringLiteral("Lucía"));
    m_employees->Next();
    QCOMPARE(m_edit->text(), QStringLiteral("Andrés Felipe"));
    m_employees->Last();
    QCOMPARE(m_edit->text(), QStringLiteral("Sofía"));
    // Changing the field reloads the text at once, without a move of the data set, which still
    // stands on the last record.
    m_edit->setDataField(QStringLiteral("COD_EMPL"));
    QCOMPARE(m_edit->text(), m_employees->FieldByName(QStringLiteral("COD_EMPL"))->DisplayText());
}

void tst_TDBEdit::typingEditsAndEndingWritesTheField()
{
    QCOMPARE(m_employees->State(), dsBrowse);
    m_edit->setFocus();
    // End puts the cursor after the last character and drops any selection, so the typed text is
    // appended: "Lucía" becomes "Lucía Ines".
    QTest::keyClick(m_edit.get(), Qt::Key_End);
    QTest::keyClicks(m_edit.get(), QStringLiteral(" Ines"));
    QCOMPARE(m_employees->State(), dsEdit);
    QCOMPARE(m_edit->text(), QStringLiteral("Lucía Ines"));
    // The text reaches the field when editing ends.
    QCOMPARE(m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Lucía"));
    // Return writes the text to the field but posts nothing.
    QTest::keyClick(m_edit.get(), Qt::Key_Return);
    QCOMPARE(m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Lucía Ines"));
}

void tst_TDBEdit::cancelShowsTheStoredValueAgain()
{
    m_edit->setFocus();
    QTest::keyClicks(m_edit.get(), QStringLiteral("X"));
    // Return first carries the X into the field, so Cancel has to restore both the field and the
    // text shown.
    QTest::keyClick(m_edit.get(), Qt::Key_Return);
    QCOMPARE(m_employees->State(), dsEdit);
    m_employees->Cancel();
    QCOMPARE(m_employees->State(), dsBrowse);
    QCOMPARE(m_edit->text(), QStringLiteral("Lucía"));
    QCOMPARE(m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Lucía"));
}

void tst_TDBEdit::readOnlyRefusesTyping()
{
    m_edit->SetReadOnly(true);
    QVERIFY(m_edit->isReadOnly());
    m_edit->setFocus();
    QTest::keyClicks(m_edit.get(), QStringLiteral("X"));
    QCOMPARE(m_edit->text(), QStringLiteral("Lucía"));
    QCOMPARE(m_employees->State(), dsBrowse);
    m_edit->SetReadOnly(false);
    QVERIFY(!m_edit->isReadOnly());
}

void tst_TDBEdit::closedDataSetShowsNothingAndRefusesTyping()
{
    m_employees->Close();
    QCOMPARE(m_edit->text(), QString());
    // Nobody called SetReadOnly here: having no open data set is enough to make the edit
    // read-only, and the open below lifts it again.
    QVERIFY(m_edit->isReadOnly());
    m_employees->Open();
    QCOMPARE(m_edit->text(), QStringLiteral("Lucía"));
    QVERIFY(!m_edit->isReadOnly());
}

void tst_TDBEdit::lengthIsTheSmallerOfFieldAndControl()
{
    const int fieldSize = m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->Size();
    // The limit of 3 below must be under the field's size, or it could not show that the control's
    // own limit wins.
    QVERIFY2(fieldSize > 3, qPrintable(QString::number(fieldSize)));
    QCOMPARE(m_edit->maxLength(), fieldSize);
    m_edit->SetMaxLength(3);
    QCOMPARE(m_edit->maxLength(), 3);
    // Ten above the field's size, the control's limit no longer counts and the field's size
    // applies again.
    m_edit->SetMaxLength(fieldSize + 10);
    QCOMPARE(m_edit->maxLength(), fieldSize);
}


// What each step of the data set costs a bound control in reloads: one for
// every step that may change what it shows, none for putting the record in
// edit (the approval's decision edits and posts the request under a form
// full of them).
void tst_TDBEdit::reloadsWhenTheRecordsValuesMayChange()
{
    int reloads = 0;
    TFieldDataLink link(nullptr, [&reloads] { ++reloads; }, [] {});
    link.setDataSource(m_bound->Source());
    link.setDataField(QStringLiteral("NOM_EMPL"));
    TField *name = m_employees->FieldByName(QStringLiteral("NOM_EMPL"));
    const struct
    {
        const char *step;
        std::function<void()> run;
        int reloads;
    } steps[] = {
        {"edit", [&] { m_employees->Edit(); }, 0},
        {"change of the field", [&] { name->setAsString(QStringLiteral("Lucía Inés")); }, 1},
        {"change of another field", [&] { m_employees->FieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(7); }, 0},
        {"cancel", [&] { m_employees->Cancel(); }, 1},
        {"edit and post of no change", [&] { m_employees->Edit(); m_employees->Post(); }, 1},
        {"move", [&] { m_employees->Next(); }, 1},
        {"close", [&] { m_employees->Close(); }, 1},
        {"open", [&] { m_employees->Open(); }, 1},
        // Each open makes the data set's fields anew: the link follows the
        // field of this open, even when the source passed the close and the
        // open on to nobody (disabling and enabling it reload once each).
        {"change of the field of the new open", [&] {
             m_employees->Edit();
             m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->setAsString(QStringLiteral("Lucía Inés"));
         }, 1},
        {"cancel of it", [&] { m_employees->Cancel(); }, 1},
        {"close and open unheard", [&] {
             m_bound->Source()->setEnabled(false);
             m_employees->Close();
             m_employees->Open();
             m_bound->Source()->setEnabled(true);
         }, 2},
        {"change of the field of the unheard open", [&] {
             m_employees->Edit();
             m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->setAsString(QStringLiteral("Lucía Inés"));
         }, 1},
        {"change of another field of the unheard open",
         [&] { m_employees->FieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(7); }, 0},
        {"cancel of those", [&] { m_employees->Cancel(); }, 1},
    };
    for (const auto &step : steps) {
        reloads = 0;
        step.run();
        QVERIFY2(reloads == step.reloads,
                 qPrintable(QStringLiteral("%1: %2 reloads, not %3").arg(QLatin1String(step.step)).arg(reloads).arg(step.reloads)));
    }
    QCOMPARE(m_edit->text(), QStringLiteral("Lucía"));
}

void tst_TDBEdit::escapeTakesBackWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("written");   // Enter before Escape
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("passedOn");

    QTest::newRow("typed: taken back, kept") << QStringLiteral(" Ines") << false << QStringLiteral("Lucía") << 0;
    QTest::newRow("nothing typed: passed on") << QString() << false << QStringLiteral("Lucía") << 1;
    QTest::newRow("written: passed on") << QStringLiteral(" Ines") << true << QStringLiteral("Lucía Ines") << 1;
}

// Escape takes back the text typed and not yet written to the field, and
// keeps the key; otherwise the key goes on to the window the edit is in.
void tst_TDBEdit::escapeTakesBackWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, written);
    QFETCH(QString, shown);
    QFETCH(int, passedOn);

    QWidget form;
    auto *edit = new TDBEdit(&form);
    edit->setDataSource(m_bound->Source());
    edit->setDataField(QStringLiteral("NOM_EMPL"));
    KeysReaching escapes(&form, Qt::Key_Escape);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    QWindow *window = form.windowHandle();
    QTest::keyClick(window, Qt::Key_End);
    for (const QChar c : typed)
        QTest::keyClick(window, c.toLatin1());
    if (written)
        QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(m_employees->FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), shown);
    QCOMPARE(escapes.count, passedOn);
    QCOMPARE(QApplication::focusWidget(), edit);
}

QTEST_MAIN(tst_TDBEdit)
#include "tst_TDBEdit.moc"
