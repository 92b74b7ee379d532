// The credential dialog on the offscreen display, shown the way the approval
// shows it, with the logon answered by PAM through pam_wrapper: its layout
// and keys, the user name refilled at every showing, the password kept, the
// logon's messages, and how long the validated identity lasts.

#include "ActingIdentity.h"
#include "E2EFixture.h"

#include "TLogon.h"
#include "UUsuario.h"
#include "UZelvano.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using TButton = E2EFixture::TButton;

QString password()
{
    return qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD");
}

QString windowsUser()
{
    return qEnvironmentVariable("ZELVANO_TEST_WINDOWS_USER");
}

QString logonError(const QString &pamText)
{
    return QStringLiteral("Error de inicio de Sesión \r\n") + pamText + QStringLiteral("\rPor favor verifique...");
}

} // namespace

class tst_UUsuario : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void cleanup() { m_env.tearDown(); }

    void layout_data();
    void layout();
    void window();
    void passwordMasked();
    void userNameRefilled();
    void accept_data();
    void accept();
    void identityReleased();

private:
    // Declared first: it outlives the module the fixture unloads.
    TActingIdentity m_acting;
    E2EFixture m_env;
};

void tst_UUsuario::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");   // width -1: not fixed
    QTest::addColumn<QString>("caption");

    QTest::newRow("Panel1") << "Panel1" << QRect(4, 2, 197, 124) << QString();
    QTest::newRow("Label1") << "Label1" << QRect(24, 16, -1, -1) << QStringLiteral("Usuario Windows");
    QTest::newRow("EdtUsuario") << "EdtUsuario" << QRect(24, 35, 150, 21) << QString();
    QTest::newRow("Label2") << "Label2" << QRect(24, 64, -1, -1) << QStringLiteral("Contraseña");
    QTest::newRow("EdtPass") << "EdtPass" << QRect(24, 83, 150, 21) << QString();
    QTest::newRow("BitBtnAprobar") << "BitBtnAprobar" << QRect(25, 132, 73, 25) << QStringLiteral("Aceptar");
    QTest::newRow("BitBtnRechazo") << "BitBtnRechazo" << QRect(108, 132, 73, 25) << QStringLiteral("Cancelar");
}

void tst_UUsuario::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    m_env.setUp();
    auto *widget = FrmUsuario->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (geometry.width() >= 0)
        QCOMPARE(widget->size(), geometry.size());
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->icon().isNull());
    }
}

void tst_UUsuario::window()
{
    m_env.setUp();
    QCOMPARE(FrmUsuario->windowTitle(), QStringLiteral("Validación de Usuario"));
    QCOMPARE(FrmUsuario->size(), QSize(209, 165));
    const Qt::WindowFlags flags = FrmUsuario->windowFlags();
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowSystemMenuHint)));
    QCOMPARE(FrmUsuario->EdtPass->echoMode(), QLineEdit::Password);
    QVERIFY(FrmUsuario->BitBtnAprobar->isDefault());
    QCOMPARE(FrmUsuario->BitBtnRechazo->toolTip(), QStringLiteral("Rechazo"));
    // The password box comes first in the tab order.
    QCOMPARE(FrmUsuario->EdtPass->nextInFocusChain(), FrmUsuario->EdtUsuario);
    QCOMPARE(FrmUsuario->EdtUsuario->nextInFocusChain(), FrmUsuario->BitBtnAprobar);
    QCOMPARE(FrmUsuario->BitBtnAprobar->nextInFocusChain(), FrmUsuario->BitBtnRechazo);
}

// The password box shows a "*" for every character typed; the picture of
// the dialog is kept in the build folder.
void tst_UUsuario::passwordMasked()
{
    m_env.setUp();
    FrmUsuario->FormShow(FrmUsuario);
    QTest::keyClicks(FrmUsuario->EdtPass, QStringLiteral("clave"));
    QCOMPARE(FrmUsuario->EdtPass->text(), QStringLiteral("clave"));
    QCOMPARE(FrmUsuario->EdtPass->displayText(), QStringLiteral("*****"));
    QVERIFY(FrmUsuario->grab().save(QStringLiteral(ZELVANO_SCREENSHOT_DIR) + QStringLiteral("/FrmUsuario.png"), "PNG"));
}

// Every showing shows the current user's Windows user name again, whatever
// was typed over it; the password box keeps its text.
void tst_UUsuario::userNameRefilled()
{
    m_env.setUp();
    m_env.scriptCredentials({{QStringLiteral("parcial"), TButton::Cancel, QStringLiteral("otro.usuario")}});
    QCOMPARE(FrmUsuario->ShowModal(), int(mrCancel));
    QCOMPARE(FrmUsuario->EdtUsuario->text(), QStringLiteral("otro.usuario"));
    m_env.scriptCredentials({});
    QCOMPARE(FrmUsuario->ShowModal(), int(mrCancel));
    QCOMPARE(m_env.credentialUsers, (QStringList{windowsUser(), windowsUser()}));
    QCOMPARE(m_env.credentialPasswords, (QStringList{QString(), QStringLiteral("parcial")}));
    QVERIFY(m_env.passwordFocused);
    QVERIFY(m_env.errors.isEmpty());
    m_env.tearDown();

    // No Windows user name: an empty box.
    m_env.setUp(QStringLiteral("LMARTINE"));
    QCOMPARE(FrmUsuario->ShowModal(), int(mrCancel));
    QCOMPARE(m_env.credentialUsers, QStringList{QString()});
}

// What Aceptar (or Enter) does with the name in the box and the password: OK
// with the identity taken on, or the logon's message and the dialog open
// (until the script cancels it).
void tst_UUsuario::accept_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<int>("boton");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("error");

    QTest::newRow("aceptar") << windowsUser() << password() << int(TButton::Accept) << int(mrOk) << QString();
    QTest::newRow("enter") << windowsUser() << password() << int(TButton::Enter) << int(mrOk) << QString();
    QTest::newRow("enter en usuario") << windowsUser() << password() << int(TButton::EnterOnUser) << int(mrOk)
                                      << QString();
    // A focused button takes Enter as its own click, as in every dialog:
    // Enter on Cancelar cancels (it used to accept, approving what the
    // approver meant to call off); in the boxes Enter is still Aceptar's.
    QTest::newRow("enter en cancelar") << windowsUser() << password() << int(TButton::EnterOnCancel)
                                       << int(mrCancel) << QString();
    QTest::newRow("enter, clave errada") << windowsUser() << QStringLiteral("s3cre") << int(TButton::EnterOnUser)
                                         << int(mrCancel) << logonError(QStringLiteral("Authentication failure"));
    QTest::newRow("clave errada") << windowsUser() << QStringLiteral("s3cre") << int(TButton::Accept) << int(mrCancel)
                                  << logonError(QStringLiteral("Authentication failure"));
    QTest::newRow("clave vacía") << windowsUser() << QString("") << int(TButton::Accept) << int(mrCancel)
                                 << logonError(QStringLiteral("Authentication failure"));
    QTest::newRow("usuario desconocido") << QStringLiteral("nadie") << password() << int(TButton::Accept)
                                         << int(mrCancel) << logonError(QStringLiteral("Authentication failure"));
    QTest::newRow("usuario de otro servicio") << QStringLiteral("mgomez") << QStringLiteral("otra-clave")
                                              << int(TButton::Enter) << int(mrCancel)
                                              << logonError(QStringLiteral("Permission denied"));
    QTest::newRow("cancelar") << windowsUser() << password() << int(TButton::Cancel) << int(mrCancel) << QString();
    QTest::newRow("escape") << windowsUser() << password() << int(TButton::Escape) << int(mrCancel) << QString();
    QTest::newRow("escape en usuario") << windowsUser() << password() << int(TButton::EscapeOnUser)
                                       << int(mrCancel) << QString();
    QTest::newRow("cerrar la ventana") << windowsUser() << password() << int(TButton::CloseWindow)
                                       << int(mrCancel) << QString();
}

void tst_UUsuario::accept()
{
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    QFETCH(int, boton);
    QFETCH(int, resultado);
    QFETCH(QString, error);

    m_env.setUp();
    m_env.scriptCredentials({{clave, TButton(boton), usuario}});
    QCOMPARE(FrmUsuario->ShowModal(), resultado);
    // The dialog's own result agrees: accepted with OK, rejected otherwise.
    QCOMPARE(FrmUsuario->result(), resultado == mrOk ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(m_env.errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(m_env.credentialShows, 1);

    std::unique_ptr<TLogon> logon = FrmUsuario->TakeLogon();
    QCOMPARE(bool(logon), resultado == mrOk);
    if (logon) {
        QCOMPARE(logon->Domain(), QStringLiteral("QUENDARIS"));
        QCOMPARE(m_acting.Current(), QStringLiteral("QUENDARIS\\") + usuario);
    }
    logon.reset();
    QVERIFY(m_acting.Current().isEmpty());
}

// A validation that no approval took does not outlive the dialog's next
// showing, nor the dialog.
void tst_UUsuario::identityReleased()
{
    m_env.setUp();
    m_env.scriptCredentials({{password(), TButton::Accept, {}}});
    QCOMPARE(FrmUsuario->ShowModal(), int(mrOk));
    QCOMPARE(m_acting.Current(), QStringLiteral("QUENDARIS\\") + windowsUser());
    m_env.scriptCredentials({});
    QCOMPARE(FrmUsuario->ShowModal(), int(mrCancel));
    QVERIFY(m_acting.Current().isEmpty());
    QVERIFY(!FrmUsuario->TakeLogon());

    m_env.scriptCredentials({{password(), TButton::Accept, {}}});
    QCOMPARE(FrmUsuario->ShowModal(), int(mrOk));
    QVERIFY(!m_acting.Current().isEmpty());
    m_env.tearDown();
    QVERIFY(m_acting.Current().isEmpty());
}

QTEST_MAIN(tst_UUsuario)
#include "tst_UUsuario.moc"
