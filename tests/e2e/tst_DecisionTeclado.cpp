// A decision by keyboard alone, end to end on the offscreen display and on
// a real X server (Xvfb): every key goes through the window in front, as the
// platform delivers it, to the widget that has the focus; no mouse and no
// handler called, through the real document service, SMTP server and
// domain logon (PAM). The approver selects the request in the grid, views
// its document, types the reason, presses Aprobar or Rechazar by its
// mnemonic, answers the confirmation and the credential dialog by keys; each
// control that Tab leaves looked focused while it had the focus. Enter is
// the focused button's, Ctrl+G always gives the list the focus, Escape in
// the reason takes back what was typed before it is Rechazar's. And every
// control of the approval form, the credential dialog and the history window
// tells a screen reader its name and description.

#include "E2EFixture.h"

#include "DZelvano.h"
#include "Dialogs.h"
#include "MailDecode.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDBMemo.h"
#include "TField.h"
#include "TVelborDBgrid.h"
#include "UHistorial.h"
#include "UUsuario.h"
#include "UZelvano.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>

namespace {

const QString kApprove = QStringLiteral("¿Confirma la aprobación de la solicitud?");
const QString kReject = QStringLiteral("¿Confirma el rechazo de la solicitud?");
const QString kReason = QStringLiteral("Falta la firma del empleado en la página dos.");

// The widget the keys go to: the focus of the window in front, a modal one
// while it shows.
QWidget *focused()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    return window ? window->focusWidget() : nullptr;
}

QString nameOf(const QWidget *widget)
{
    return widget ? widget->objectName() : QStringLiteral("(nothing)");
}

// The approver's hands on the keyboard. Keys go to the focused widget; a
// control that Tab or Shift+Tab leaves must look different from when it had
// the focus, or its focus did not show. Keys for a modal window are pressed
// once it is in front.
class TKeyboard : public QObject
{
public:
    TKeyboard()
    {
        m_robot.setInterval(10);
        connect(&m_robot, &QTimer::timeout, this, [this] { answerModal(); });
        m_robot.start();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *before = focused();
        if (!before) {
            problems << QStringLiteral("no focus for %1").arg(QKeySequence(key | modifiers).toString());
            return;
        }
        const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        const QImage withFocus = moves ? before->grab().toImage() : QImage();
        const QPointer<QWidget> left = before;
        // Through the window, as the platform delivers a key: Qt finds the
        // focused widget, the shortcuts and the mnemonics itself.
        QTest::keyClick(before->window()->windowHandle(), key, modifiers);
        if (!moves || !left || focused() == left)
            return;
        if (left->grab().toImage() == withFocus)
            problems << QStringLiteral("%1 showed no focus").arg(nameOf(left));
        else
            focusShown << nameOf(left);
    }

    void type(const QString &text)
    {
        if (QWidget *target = focused())
            E2EFixture::typeText(target, text);
        else
            problems << QStringLiteral("no focus to type in");
    }

    // Moves the focus with Tab (or Shift+Tab) and checks where it lands.
    void tabTo(const QString &name, bool back = false)
    {
        press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        if (nameOf(focused()) != name)
            problems << QStringLiteral("Tab reached %1, not %2").arg(nameOf(focused()), name);
    }

    // Moves the focus with Tab until it reaches the control named name.
    void tabUntil(const QString &name)
    {
        for (int moves = 0; moves < 12 && nameOf(focused()) != name; ++moves)
            press(Qt::Key_Tab);
        if (nameOf(focused()) != name)
            problems << QStringLiteral("Tab never reached %1").arg(name);
    }

    // What to press at the next modal window that is recognised.
    void atModal(std::function<bool(QWidget *)> recognised, std::function<void()> keys)
    {
        m_modals.push_back({std::move(recognised), std::move(keys)});
    }
    bool modalsAnswered() const { return m_modals.empty() && !QApplication::activeModalWidget(); }

    QStringList problems;
    QStringList focusShown;

private:
    struct TModal
    {
        std::function<bool(QWidget *)> recognised;
        std::function<void()> keys;
    };

    void answerModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !focused())
            return;
        // A box nobody expected, or a window other than the next one, is
        // a problem; it is closed so that the test goes on to fail.
        if (m_modals.empty() ? qobject_cast<QMessageBox *>(modal) != nullptr : !m_modals.front().recognised(modal)) {
            problems << QStringLiteral("unexpected window %1").arg(modal->windowTitle());
            m_modals.clear();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        if (m_modals.empty())
            return;
        const std::function<void()> keys = m_modals.front().keys;
        m_modals.pop_front();
        keys();
    }

    QTimer m_robot;
    std::deque<TModal> m_modals;
};

bool isConfirmation(QWidget *window, const QString &text)
{
    auto *box = qobject_cast<QMessageBox *>(window);
    return box && box->text() == text;
}

// The caption of the focused button, without its mnemonic marker.
QString focusedCaption()
{
    const auto *button = qobject_cast<QAbstractButton *>(focused());
    return button ? QString(button->text()).remove(u'&') : QString();
}

// The controls of a window as a screen reader meets them: what takes input
// or acts, without the parts Qt builds inside them (scroll bars, headers,
// the table's corner button, the tool bar's extension).
QList<QWidget *> controlsOf(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QHeaderView *>(widget)
            || qobject_cast<QAbstractItemView *>(widget->parentWidget()))
            continue;
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QAbstractItemView *>(widget)
            || qobject_cast<QMenuBar *>(widget) || qobject_cast<QGroupBox *>(widget))
            controls << widget;
    }
    return controls;
}

} // namespace

class tst_DecisionTeclado : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void init();
    void cleanup() { m_env.tearDown(); }

    void approvalByKeys();
    void rejectionByKeys();
    void enterOnFocus_data();
    void enterOnFocus();
    void messageBoxEnter_data();
    void messageBoxEnter();
    void listFocusEveryTime_data();
    void listFocusEveryTime();
    void escape_data();
    void escape();
    void accessibleNames_data();
    void accessibleNames();

private:
    void selectInGrid(TKeyboard &keys, int caseNumber);
    // The case's detail by keys, its document viewed, with the focus back
    // on the document button; reason typed in the memo when not empty.
    void viewByKeys(TKeyboard &keys, int caseNumber, const QString &reason);
    QString stateOf(int caseNumber);

    E2EFixture m_env;
};

// The module as loaded, in front, and the dialogs shown to the keyboard:
// no scripted answers, the credential dialog with its own show handler.
void tst_DecisionTeclado::init()
{
    m_env.setUp();
    SetDialogResponder({});
    FrmUsuario->OnShow = [](QObject *sender) { TApplication::Guarded([sender] { FrmUsuario->FormShow(sender); }); };
    FrmZelvano->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FrmZelvano));
}

// Ctrl+G shows the list with the focus in it; the arrows reach the case;
// Enter shows its detail with the focus on the document.
void tst_DecisionTeclado::selectInGrid(TKeyboard &keys, int caseNumber)
{
    keys.press(Qt::Key_G, Qt::ControlModifier);
    QVERIFY(FrmZelvano->GridVisible());
    QCOMPARE(nameOf(focused()), QStringLiteral("DBGFrm"));
    keys.press(Qt::Key_Home, Qt::ControlModifier);
    for (int moves = 0; moves < 20 && DtmZelvano->QryNmTeretCAS_CONT->AsInteger() != caseNumber; ++moves)
        keys.press(Qt::Key_Down);
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), caseNumber);
    keys.press(Qt::Key_Return);
    QVERIFY(!FrmZelvano->GridVisible());
    QCOMPARE(nameOf(focused()), QStringLiteral("SpdBttnDocumentos"));
}

void tst_DecisionTeclado::approvalByKeys()
{
    TKeyboard keys;
    selectInGrid(keys, 1001);
    m_env.placeDocument(1001, QStringLiteral("soporte.pdf"), E2EFixture::documentBytes(1001));
    keys.press(Qt::Key_Space);
    QVERIFY(QFile::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));

    // The tab order of the decision: document, filing number, contingency,
    // Aprobar, Rechazar; and back.
    for (const char *name : {"DBEdit1", "DBCheckBox1", "BitBtnAprobar", "BitBtnRechazar"})
        keys.tabTo(QLatin1String(name));
    for (const char *name : {"BitBtnAprobar", "DBCheckBox1", "DBEdit1", "SpdBttnDocumentos"})
        keys.tabTo(QLatin1String(name), true);

    QString confirmFocus;
    keys.atModal([](QWidget *w) { return isConfirmation(w, kApprove); }, [&] {
        if (const auto *button = qobject_cast<QAbstractButton *>(focused()))
            confirmFocus = button->text();
        keys.press(Qt::Key_Return);
    });
    QStringList dialogChain;
    keys.atModal([](QWidget *w) { return w == FrmUsuario; }, [&] {
        dialogChain << nameOf(focused());
        for (int i = 0; i < 4; ++i) {
            keys.press(Qt::Key_Tab);
            dialogChain << nameOf(focused());
        }
        keys.type(qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD"));
        keys.press(Qt::Key_Return);
    });
    keys.press(Qt::Key_A, Qt::AltModifier);

    const int employee = DtmZelvano->QryNmTeretCOD_EMPL->AsInteger();
    QTRY_VERIFY_WITH_TIMEOUT(keys.modalsAnswered() && !m_env.uploaded(employee, 1001), 30000);
    QCOMPARE(m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1001"))
                 .value(QStringLiteral("EST_SOLI")).toString(),
             QStringLiteral("A"));
    QCOMPARE(confirmFocus.remove(u'&'), QStringLiteral("Yes"));
    QCOMPARE(dialogChain, (QStringList{QStringLiteral("EdtPass"), QStringLiteral("EdtUsuario"),
                                       QStringLiteral("BitBtnAprobar"), QStringLiteral("BitBtnRechazo"),
                                       QStringLiteral("EdtPass")}));
    QCOMPARE(m_env.mailLog(), QByteArray("Correo Enviado Exitosamente\r\n"));
    QCOMPARE(m_env.mails().size(), 1);
    QVERIFY(!m_env.integrated(employee, 1001).isEmpty());
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(keys.problems.isEmpty(), qPrintable(keys.problems.join(u'\n')));
    for (const char *name : {"EdtPass", "EdtUsuario", "BitBtnAprobar", "BitBtnRechazo", "SpdBttnDocumentos",
                             "DBEdit1", "DBCheckBox1"})
        QVERIFY2(keys.focusShown.contains(QLatin1String(name)), name);
}

void tst_DecisionTeclado::rejectionByKeys()
{
    TKeyboard keys;
    selectInGrid(keys, 1002);
    m_env.placeDocument(1002, QStringLiteral("soporte.pdf"), E2EFixture::documentBytes(1002));
    keys.press(Qt::Key_Space);
    QVERIFY(QFile::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));

    keys.tabTo(QStringLiteral("DBMMotRech"), true);
    keys.type(kReason);
    // Tab leaves the reason; it goes on to Rechazar.
    for (const char *name : {"SpdBttnDocumentos", "DBEdit1", "DBCheckBox1", "BitBtnAprobar", "BitBtnRechazar"})
        keys.tabTo(QLatin1String(name));

    keys.atModal([](QWidget *w) { return isConfirmation(w, kReject); }, [&] { keys.press(Qt::Key_Return); });
    keys.press(Qt::Key_R, Qt::AltModifier);

    QTRY_VERIFY_WITH_TIMEOUT(keys.modalsAnswered() && !m_env.mailLog().isNull(), 30000);
    const QVariantMap request =
        m_env.row(QStringLiteral("SELECT EST_SOLI, MOT_RECH FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1002"));
    QCOMPARE(request.value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("R"));
    QCOMPARE(request.value(QStringLiteral("MOT_RECH")).toString(), kReason);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(keys.problems.isEmpty(), qPrintable(keys.problems.join(u'\n')));
    for (const char *name : {"DBMMotRech", "SpdBttnDocumentos", "DBEdit1", "DBCheckBox1", "BitBtnAprobar"})
        QVERIFY2(keys.focusShown.contains(QLatin1String(name)), name);
}

void tst_DecisionTeclado::viewByKeys(TKeyboard &keys, int caseNumber, const QString &reason)
{
    selectInGrid(keys, caseNumber);
    m_env.placeDocument(caseNumber, QStringLiteral("soporte.pdf"), E2EFixture::documentBytes(caseNumber));
    keys.press(Qt::Key_Space);
    QVERIFY(QFile::exists(m_env.localDocument(QStringLiteral("soporte.pdf"))));
    if (reason.isEmpty())
        return;
    keys.tabTo(QStringLiteral("DBMMotRech"), true);
    keys.type(reason);
    keys.tabTo(QStringLiteral("SpdBttnDocumentos"));
}

QString tst_DecisionTeclado::stateOf(int caseNumber)
{
    return m_env.row(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(caseNumber))
        .value(QStringLiteral("EST_SOLI")).toString();
}

void tst_DecisionTeclado::enterOnFocus_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("confirmation");   // empty: none is asked
    QTest::addColumn<QString>("answer");         // the button Enter takes there
    QTest::addColumn<QString>("state");

    QTest::newRow("document button views") << "SpdBttnDocumentos" << QString() << QString() << "P";
    QTest::newRow("Rechazar rejects") << "BitBtnRechazar" << kReject << "Yes" << "R";
    QTest::newRow("Rechazar, answered No") << "BitBtnRechazar" << kReject << "No" << "P";
    QTest::newRow("Aprobar, answered No") << "BitBtnAprobar" << kApprove << "No" << "P";
    // Controls that do not use Enter pass it to the form's default button.
    QTest::newRow("filing number: Aprobar") << "DBEdit1" << kApprove << "No" << "P";
    QTest::newRow("contingency: Aprobar") << "DBCheckBox1" << kApprove << "No" << "P";
}

// Enter on a focused button is that button's click; elsewhere it is the
// default button's (Aprobar). At the confirmation the focused answer takes
// Enter: Sí as it opens, No after a Tab.
void tst_DecisionTeclado::enterOnFocus()
{
    QFETCH(QString, control);
    QFETCH(QString, confirmation);
    QFETCH(QString, answer);
    QFETCH(QString, state);

    TKeyboard keys;
    viewByKeys(keys, 1002, kReason);
    const auto viewings = [this] {
        return m_env.shellFiles.filter(QStringLiteral("soporte.pdf")).size();
    };
    const qsizetype viewed = viewings();
    keys.tabUntil(control);
    QString answered;
    if (!confirmation.isEmpty())
        keys.atModal([&](QWidget *w) { return isConfirmation(w, confirmation); }, [&] {
            if (answer == QLatin1String("No"))
                keys.press(Qt::Key_Tab);
            answered = focusedCaption();
            keys.press(Qt::Key_Return);
        });
    keys.press(Qt::Key_Return);

    // Only the document button opens the document again.
    QTRY_COMPARE_WITH_TIMEOUT(viewings(), viewed + (confirmation.isEmpty() ? 1 : 0), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(keys.modalsAnswered(), 30000);
    if (state == QLatin1String("R"))
        QTRY_VERIFY_WITH_TIMEOUT(!m_env.mailLog().isNull(), 30000);
    QCOMPARE(answered, answer);
    QCOMPARE(stateOf(1002), state);
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY2(keys.problems.isEmpty(), qPrintable(keys.problems.join(u'\n')));
}

void tst_DecisionTeclado::messageBoxEnter_data()
{
    QTest::addColumn<unsigned>("buttons");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("result");

    QTest::newRow("Sí, the default") << unsigned(mbYes | mbNo) << 0 << int(mrYes);
    QTest::newRow("No, focused") << unsigned(mbYes | mbNo) << 1 << int(mrNo);
    QTest::newRow("Aceptar, the default") << unsigned(mbOK | mbCancel) << 0 << int(mrOk);
    QTest::newRow("Cancelar, focused") << unsigned(mbOK | mbCancel) << 1 << int(mrCancel);
}

// In every message box Enter is the focused button's.
void tst_DecisionTeclado::messageBoxEnter()
{
    QFETCH(unsigned, buttons);
    QFETCH(int, tabs);
    QFETCH(int, result);

    TKeyboard keys;
    keys.atModal([](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; }, [&] {
        for (int i = 0; i < tabs; ++i)
            keys.press(Qt::Key_Tab);
        keys.press(Qt::Key_Return);
    });
    QCOMPARE(MessageDlg(QStringLiteral("¿Sigue?"), TMsgDlgType::mtConfirmation, buttons), result);
    QVERIFY2(keys.problems.isEmpty(), qPrintable(keys.problems.join(u'\n')));
}

void tst_DecisionTeclado::listFocusEveryTime_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("document button") << "SpdBttnDocumentos";
    QTest::newRow("reason") << "DBMMotRech";
    QTest::newRow("filing number") << "DBEdit1";
    QTest::newRow("contingency") << "DBCheckBox1";
    QTest::newRow("Rechazar") << "BitBtnRechazar";
}

// Ctrl+G shows the list with the focus in it from wherever the focus is in
// the detail, the second time as the first; Enter comes back to the detail.
void tst_DecisionTeclado::listFocusEveryTime()
{
    QFETCH(QString, control);
    TKeyboard keys;
    for (int caseNumber : {1001, 1002}) {
        selectInGrid(keys, caseNumber);
        keys.tabUntil(control);
    }
    keys.press(Qt::Key_G, Qt::ControlModifier);
    QVERIFY(FrmZelvano->GridVisible());
    QCOMPARE(nameOf(focused()), QStringLiteral("DBGFrm"));
    QVERIFY2(keys.problems.isEmpty(), qPrintable(keys.problems.join(u'\n')));
}

void tst_DecisionTeclado::escape_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("reason");   // typed and left before
    QTest::addColumn<QString>("typed");    // typed in the control, then Escape
    QTest::addColumn<QString>("pressed");  // what Escape brings; empty: it stays

    const QString noReason = QStringLiteral("Debe especificar el motivo de rechazo.");
    QTest::newRow("reason typed: taken back") << "DBMMotRech" << QString() << kReason << QString();
    QTest::newRow("reason typed over: taken back")
        << "DBMMotRech" << QStringLiteral("Sin firma.") << QStringLiteral(" Ni fecha.") << QString();
    QTest::newRow("reason untouched: Rechazar") << "DBMMotRech" << QString() << QString() << noReason;
    QTest::newRow("reason left: Rechazar") << "DBMMotRech" << kReason << QString() << kReject;
    QTest::newRow("document button: Rechazar") << "SpdBttnDocumentos" << kReason << QString() << kReject;
}

// Escape in the reason takes back what was typed and not yet written, and
// the focus stays; with nothing to take back, or elsewhere, it is Rechazar
// (the reason check, or the confirmation, answered No).
void tst_DecisionTeclado::escape()
{
    QFETCH(QString, control);
    QFETCH(QString, reason);
    QFETCH(QString, typed);
    QFETCH(QString, pressed);

    TKeyboard keys;
    viewByKeys(keys, 1002, reason);
    if (control == QLatin1String("DBMMotRech"))
        keys.tabTo(control, true);
    QCOMPARE(nameOf(focused()), control);
    if (!typed.isEmpty()) {
        keys.type(typed);
        QVERIFY(FrmZelvano->DBMMotRech->toPlainText().endsWith(typed));
    }
    QStringList asked;
    const auto expectConfirmation = [&] {
        keys.atModal([](QWidget *w) { return isConfirmation(w, kReject); }, [&] {
            asked << kReject;
            keys.press(Qt::Key_Escape);
        });
    };
    if (pressed == kReject)
        expectConfirmation();
    keys.press(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(keys.modalsAnswered(), 30000);

    if (pressed.isEmpty()) {
        // Not even a click on its way.
        QVERIFY(!FrmZelvano->BitBtnRechazar->isDown());
        QCOMPARE(FrmZelvano->DBMMotRech->toPlainText(), reason);
        QCOMPARE(nameOf(focused()), control);
        QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
        QVERIFY(asked.isEmpty());
        // Now there is nothing to take back: the next Escape is Rechazar's.
        pressed = reason.isEmpty() ? QStringLiteral("Debe especificar el motivo de rechazo.") : kReject;
        if (pressed == kReject)
            expectConfirmation();
        keys.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(keys.modalsAnswered(), 30000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(pressed == kReject ? asked : m_env.errors, QStringList{pressed}, 30000);
    QCOMPARE(stateOf(1002), QStringLiteral("P"));
    QVERIFY2(keys.problems.isEmpty(), qPrintable(keys.problems.join(u'\n')));
}

void tst_DecisionTeclado::accessibleNames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("approval form") << "FrmZelvano" << "BitBtnAprobar" << "Aprobar";
    QTest::newRow("credential dialog") << "FrmUsuario" << "EdtPass" << "Contraseña";
    QTest::newRow("history") << "FrmHistorial" << "DBGHistorial" << "Historial de la solicitud";
}

// Every control has a name and a description; the window's named control
// reads as its caption or label.
void tst_DecisionTeclado::accessibleNames()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *top = window == QLatin1String("FrmZelvano") ? static_cast<QWidget *>(FrmZelvano)
                   : window == QLatin1String("FrmUsuario") ? static_cast<QWidget *>(FrmUsuario)
                                                           : static_cast<QWidget *>(FrmZelvano->FrmHistorial);
    QStringList missing;
    const QList<QWidget *> controls = controlsOf(top);
    QVERIFY(controls.size() >= 2);
    for (QWidget *widget : controls) {
        // The history is a window of its own inside the form: its own row checks it.
        if (widget->window() != top)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        if (accessible->text(QAccessible::Name).trimmed().isEmpty())
            missing << widget->objectName() + QStringLiteral(": no name");
        if (accessible->text(QAccessible::Description).trimmed().isEmpty())
            missing << widget->objectName() + QStringLiteral(": no description");
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    auto *named = top->findChild<QWidget *>(control);
    QVERIFY(named);
    QCOMPARE(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), name);
}

QTEST_MAIN(tst_DecisionTeclado)
#include "tst_DecisionTeclado.moc"
