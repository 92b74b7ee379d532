#pragma once

// The approver at the credential dialog, for the scripted mode. The module
// shows its dialog FrmUsuario modally in the middle of an approval, so the
// answer is prepared beforehand: the responder watches for the dialog to be
// shown and, once its modal loop runs, types the prepared password into
// EdtPass and presses Aceptar, or presses Cancelar. A dialog shown with
// nothing prepared, or left open by a refused logon, is cancelled, so a
// script never waits for a person. The password is never reported.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

class TCredentialResponder : public QObject
{
public:
    using TReport = std::function<void(const QString &line)>;

    // Watches every widget of the application while it exists.
    explicit TCredentialResponder(TReport report);
    ~TCredentialResponder() override;

    // The next showing gets this password, and, when a file is given, a
    // screenshot of the dialog with the password typed (masked) is saved.
    void PreparePassword(const QString &password, const QString &screenshot = {});
    // The next showing is cancelled.
    void PrepareCancel();
    bool Prepared() const { return m_plan != TPlan::None; }
    // Drops what was prepared and not used.
    void Forget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class TPlan { None, Password, Cancel };

    void answer(QWidget *dialog);
    bool click(QWidget *dialog, const char *buttonName, const QString &caption);

    TReport m_report;
    TPlan m_plan = TPlan::None;
    QString m_password;
    QString m_screenshot;
};
