#pragma once

// TFrmUsuario, the Windows credential dialog: hidden from load to unload
// until an approval asks for the approver's domain password. Aceptar logs
// the user shown on to the domain through the platform's logon (PAM) and,
// on success, makes the user-interface thread act as that user and closes
// the dialog with OK; a failed logon is raised and the dialog stays open.
// Cancelar, Escape and the window's close end it with Cancel.
//
// Lifetime of the logon: the dialog only validates. The identity it
// impersonates is handed to the approval that showed it (TakeLogon), which
// holds it while it files the document and records the decision and lets
// it go when it ends; a logon nobody took is released at the next showing
// and when the dialog is destroyed. Nothing of it outlives that approval.
//
// The password is never logged; what the password box holds is wiped when
// the dialog is destroyed.

#include "TComponent.h"

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDtmZelvano;
class TLogon;

class TFrmUsuario : public TDialogForm
{
    Q_OBJECT
public:
    // Reads the user's row from dataModule, which must outlive it.
    explicit TFrmUsuario(const TDtmZelvano &dataModule, QWidget *parent = nullptr);
    ~TFrmUsuario() override;

    // Show handler: the user name box shows the current user's Windows user
    // name (empty when it has none); the password box keeps its text.
    void FormShow(QObject *Sender);
    // Click handler of Aceptar: domain logon and impersonation, then OK.
    void BitBtnAprobarClick(QObject *Sender);

    // The identity the last accepted validation impersonates, for the
    // approval that showed the dialog to hold; null when there is none.
    std::unique_ptr<TLogon> TakeLogon();

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EdtUsuario = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EdtPass = nullptr;
    // Aceptar, the default button: Enter in the edit boxes and on itself.
    QPushButton *BitBtnAprobar = nullptr;
    // Cancelar, the cancel button (Escape, or Enter on it): closes with
    // Cancel, no logon.
    QPushButton *BitBtnRechazo = nullptr;

private:
    const TDtmZelvano &m_dataModule;
    std::unique_ptr<TLogon> m_logon;
};

// The module's credential dialog; null until created and after it is freed.
extern TFrmUsuario *FrmUsuario;
