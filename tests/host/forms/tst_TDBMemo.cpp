// The data-aware multi-line text on the offscreen display, bound to a data
// set of the real application server on a fresh SQLite file with the demo
// data.

#include "BoundDataSet.h"
#include "KeysReaching.h"
#include "TDBMemo.h"
#include "TField.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

class tst_TDBMemo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheCurrentRecordAndFollowsMoves();
    void typingEditsAndLeavingWritesTheField();
    void readOnlyAndClosedRefuseTyping();
    void sameTextKeepsTheDocument();
    void escapeTakesBackWhatWasTyped_data();
    void escapeTakesBackWhatWasTyped();

private:
    QString surnames() { return m_employees->FieldByName(QStringLiteral("APE_EMPL"))->AsString(); }

    std::unique_ptr<BoundDataSet> m_bound;
    SClientDataSet *m_employees = nullptr;
    std::unique_ptr<QWidget> m_window;
    TDBMemo *m_memo = nullptr;
    QLineEdit *m_other = nullptr;
};

void tst_TDBMemo::init()
{
    // The order by number fixes which surnames the tests meet: "Martínez Ibáñez" on opening and
    // "Gómez Peña" after one Next().
    m_bound = std::make_unique<BoundDataSet>(
        QStringLiteral("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    m_employees = &m_bound->DataSet();
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    // The window owns both controls, so these plain pointers are valid until m_window is reset.
    m_memo = new TDBMemo(m_window.get());
    m_other = new QLineEdit(m_window.get());
    layout->addWidget(m_memo);
    layout->addWidget(m_other);
    m_memo->setDataSource(m_bound->Source());
    m_memo->setDataField(QStringLiteral("APE_EMPL"));
    m_window->show();
    // Waiting for an active window matters because the typing test relies on focus changes, which
    // an inactive window does not deliver.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_TDBMemo::cleanup()
{
    // The window goes first, so the memo is destroyed while the data source it is bound to still
    // exists.
    m_window.reset();
    m_bound.reset();
}

void tst_TDBMemo::showsTheCurrentRecordAndFollowsMoves()
{
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("Martínez Ibáñez"));
    m_employees->Next();
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("Gómez Peña"));
    QCOMPARE(m_employees->State(), dsBrowse);
}

void tst_TDBMemo::typingEditsAndLeavingWritesTheField()
{
    m_memo->setFocus();
    // Ctrl+End puts the cursor behind the last character, so the typed text is appended.
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(m_memo, QStringLiteral(" de Rojas"));
    QCOMPARE(m_employees->State(), dsEdit);
    // Typing has opened the edit, but the field keeps its old value until the memo loses the
    // focus.
    QCOMPARE(surnames(), QStringLiteral("Martínez Ibáñez"));
    m_other->setFocus();
    QCOMPARE(surnames(), QStringLiteral("Martínez Ibáñez de Rojas"));
    // The written value was not posted yet, so Cancel() drops it and the memo shows the stored
    // surname again.
    m_employees->Cancel();
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("Martínez Ibáñez"));
}

void tst_TDBMemo::readOnlyAndClosedRefuseTyping()
{
    m_memo->SetReadOnly(true);
    QVERIFY(m_memo->isReadOnly());
    m_memo->setFocus();
    QTest::keyClicks(m_memo, QStringLiteral("X"));
    QCOMPARE(m_employees->State(), dsBrowse);
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("Martínez Ibáñez"));
    m_memo->SetReadOnly(false);
    m_employees->Close();
    QCOMPARE(m_memo->toPlainText(), QString());
    // SetReadOnly(false) came just before, so here the closed data set alone makes the memo refuse
    // typing.
    QVERIFY(m_memo->isReadOnly());
}

// A cancel reloads the control; with the text unchanged the document
// and the cursor in it stay as they are, another text builds it again.
void tst_TDBMemo::sameTextKeepsTheDocument()
{
    QTextCursor cursor = m_memo->textCursor();
    // Position 4 differs from 0, where a rebuilt document leaves the cursor, as the last check
    // shows.
    cursor.setPosition(4);
    m_memo->setTextCursor(cursor);
    // The revision grows when the document is modified, so an equal number later proves that the
    // text was not set again.
    const int revision = m_memo->document()->revision();
    m_employees->Edit();
    m_employees->Cancel();
    QCOMPARE(m_memo->document()->revision(), revision);
    QCOMPARE(m_memo->textCursor().position(), 4);
    m_employees->Next();
    QCOMPARE(m_memo->toPlainText(), QStringLiteral("Gómez Peña"));
    QCOMPARE(m_memo->textCursor().position(), 0);
}

void tst_TDBMemo::escapeTakesBackWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("written");   // the control left before Escape
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("passedOn");

    QTest::newRow("typed: taken back, kept") << QStringLiteral(" de Rojas") << false
                                             << QStringLiteral("Martínez Ibáñez") << 0;
    QTest::newRow("nothing typed: passed on") << QString() << false << QStringLiteral("Martínez Ibáñez") << 1;
    QTest::newRow("written: passed on") << QStringLiteral(" de Rojas") << true
                                        << QStringLiteral("Martínez Ibáñez de Rojas") << 1;
}

// Escape takes back the text typed and not yet written to the field, and
// keeps the key; otherwise the key goes on to the window.
void tst_TDBMemo::escapeTakesBackWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, written);
    QFETCH(QString, shown);
    QFETCH(int, passedOn);

    KeysReaching escapes(m_window.get(), Qt::Key_Escape);
    m_memo->setFocus();
    QWindow *window = m_window->windowHandle();
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    for (const QChar c : typed)
        QTest::keyClick(window, c.toLatin1());
    if (written) {
        m_other->setFocus();
        m_memo->setFocus();
    }
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(m_memo->toPlainText(), shown);
    QCOMPARE(surnames(), shown);
    QCOMPARE(escapes.count, passedOn);
    QCOMPARE(QApplication::focusWidget(), m_memo);
}

QTEST_MAIN(tst_TDBMemo)
#include "tst_TDBMemo.moc"
