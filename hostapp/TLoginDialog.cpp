/*
 * Asks for a user code and a company, and enables OK only while the code holds something other
 * than blanks. The caller reads both values through the getters after the dialog closes;
 * UserCode() trims as the OK check does, so pressing OK cannot yield an empty code.
 */
#include "TLoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TLoginDialog::TLoginDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Ingreso a Velbor"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("EdtUsuario"));
    m_user->setMaxLength(8);
    m_company = new QSpinBox(this);
    m_company->setObjectName(QStringLiteral("SpnEmpresa"));
    m_company->setRange(1, 32767);   // COD_EMPR is a 16-bit column
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // The field starts empty and textChanged has not fired yet, so the first state is set by hand.
    ok->setEnabled(false);
    connect(m_user, &QLineEdit::textChanged, this,
            [ok](const QString &text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Usuario"), m_user);
    layout->addRow(QStringLiteral("&Empresa"), m_company);
    layout->addRow(buttons);
}

QString TLoginDialog::UserCode() const
{
    return m_user->text().trimmed();
}

int TLoginDialog::Company() const
{
    return m_company->value();
}
