/*
 * Answers the credential dialog from an event filter on the whole application. A plan is stored
 * beforehand; the Show event of the dialog queues a zero timer, so answer() runs inside the
 * dialog's own loop, takes the plan and presses a button. The plan and its password are erased
 * before the click, so one preparation serves one showing at most.
 */
#include "TCredentialResponder.h"

#include "SecureWipe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The filter sees QObjects that are no widgets, hence the checked cast; isWindow() leaves out a
// child widget that has the same name.
bool isCredentialDialog(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow() && widget->objectName() == QLatin1String("FrmUsuario");
}

} // namespace

TCredentialResponder::TCredentialResponder(TReport report) : m_report(std::move(report))
{
    qApp->installEventFilter(this);
}

TCredentialResponder::~TCredentialResponder()
{
    qApp->removeEventFilter(this);
    Forget();
}

void TCredentialResponder::PreparePassword(const QString &password, const QString &screenshot)
{
    // Wipes an earlier password before the new one takes its place.
    Forget();
    m_plan = TPlan::Password;
    m_password = password;
    m_screenshot = screenshot;
}

void TCredentialResponder::PrepareCancel()
{
    Forget();
    m_plan = TPlan::Cancel;
}

void TCredentialResponder::Forget()
{
    m_plan = TPlan::None;
    // Overwritten first, since clear() just releases the characters.
    SecureWipe(m_password);
    m_password.clear();
    m_screenshot.clear();
}

bool TCredentialResponder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && isCredentialDialog(watched)) {
        // The show comes before the dialog's modal loop runs; answer from inside it.
        QPointer<QWidget> dialog(static_cast<QWidget *>(watched));
        // The dialog is also the timer's context: if it is destroyed first, the call is dropped.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (dialog && dialog->isVisible())
                answer(dialog);
        });
    }
    // The event goes on to the dialog; the filter only watches.
    return QObject::eventFilter(watched, event);
}

void TCredentialResponder::answer(QWidget *dialog)
{
    const auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("EdtUsuario"));
    m_report(QStringLiteral("credentials: %1 shown, Usuario Windows \"%2\"")
                 .arg(dialog->windowTitle(), user ? user->text() : QString()));
    // Copied because Forget() below clears both and they are still needed after it.
    const TPlan plan = m_plan;
    const QString screenshot = m_screenshot;
    if (plan == TPlan::Password) {
        auto *pass = dialog->findChild<QLineEdit *>(QStringLiteral("EdtPass"));
        if (!pass) {
            m_report(QStringLiteral("credentials: the dialog has no EdtPass"));
        } else {
            pass->setFocus();
            pass->clear();
            pass->insert(m_password);
            m_report(QStringLiteral("credentials: password typed in EdtPass (not shown)"));
        }
    }
    // Before the click, as a handler may open the dialog again: that showing then finds nothing
    // prepared and is cancelled.
    Forget();
    if (plan == TPlan::Password) {
        if (!screenshot.isEmpty()) {
            if (dialog->grab().save(screenshot, "PNG"))
                m_report(QStringLiteral("credentials: screenshot %1").arg(screenshot));
            else
                m_report(QStringLiteral("credentials: cannot write %1").arg(screenshot));
        }
        // On false, click() has already closed the dialog.
        if (!click(dialog, "BitBtnAprobar", QStringLiteral("Aceptar")))
            return;
        // A refused logon leaves the dialog open for another try: give up on it.
        if (!dialog->isVisible())
            return;
        m_report(QStringLiteral("credentials: the dialog stays open"));
    } else if (plan == TPlan::None) {
        m_report(QStringLiteral("credentials: nothing prepared"));
    }
    // Reached for a planned cancel, for no plan and after a refused password.
    click(dialog, "BitBtnRechazo", QStringLiteral("Cancelar"));
}

bool TCredentialResponder::click(QWidget *dialog, const char *buttonName, const QString &caption)
{
    auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(buttonName));
    // Closing stands in for the missing button, so that the modal loop is not left waiting.
    if (!button) {
        m_report(QStringLiteral("credentials: the dialog has no %1; closed").arg(QLatin1String(buttonName)));
        dialog->close();
        return false;
    }
    m_report(QStringLiteral("credentials: %1 clicked").arg(caption));
    button->click();
    return true;
}
