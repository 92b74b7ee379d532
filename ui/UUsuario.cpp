#include "UUsuario.h"

#include "ControlSupport.h"
#include "CreationSteps.h"
#include "DZelvano.h"
#include "Exception.h"
#include "FormFont.h"
#include "SecureWipe.h"
#include "TApplication.h"
#include "TLogon.h"
#include "TLogonSettings.h"
#include "UAccesibilidad.h"
#include "UMarcoFoco.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TFrmUsuario *FrmUsuario = nullptr;

namespace {

// The label is sized to its caption once, with the font it has inherited from the parent at that
// moment.
QLabel *label(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *text = new QLabel(caption, parent);
    text->setObjectName(QString::fromLatin1(name));
    text->move(left, top);
    text->adjustSize();
    return text;
}

QLineEdit *edit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *control = new QLineEdit(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

QPushButton *button(QWidget *parent, const char *name, QStyle::StandardPixmap glyph, const QString &caption,
                    const QRect &geometry)
{
    auto *control = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

constexpr TAccessibleControl kControls[] = {
    {u"EdtUsuario", u"Usuario Windows", u"Su usuario de Windows en el dominio; Tab pasa a Aceptar"},
    {u"EdtPass", u"Contraseña", u"La contraseña de su usuario de Windows; no se muestra. Enter acepta"},
    {u"BitBtnAprobar", u"Aceptar", u"Valida el usuario y la contraseña en el dominio y sigue con la aprobación"},
    {u"BitBtnRechazo", u"Cancelar", u"Cierra sin validar; la aprobación no sigue (Escape)"},
};

} // namespace

TFrmUsuario::TFrmUsuario(const TDtmZelvano &dataModule, QWidget *parent)
    : TDialogForm(parent), m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("FrmUsuario"));
    CreationStep("TFrmUsuario.Create");
    setWindowTitle(QStringLiteral("Validación de Usuario"));
    // No system menu, minimise, maximise or close box: the dialog ends
    // through its two buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(209, 165);
    setFont(FormFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(4, 2, 197, 124);
    Label1 = label(Panel1, "Label1", QStringLiteral("Usuario Windows"), 24, 16);
    EdtUsuario = edit(Panel1, "EdtUsuario", {24, 35, 150, 21});
    SetControlColor(EdtUsuario, QApplication::palette().color(QPalette::Midlight));
    Label2 = label(Panel1, "Label2", QStringLiteral("Contraseña"), 24, 64);
    EdtPass = edit(Panel1, "EdtPass", {24, 83, 150, 21});
    EdtPass->setEchoMode(QLineEdit::Password);
    // The host's password character, whatever the style's own is.
    EdtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    BitBtnAprobar = button(this, "BitBtnAprobar", QStyle::SP_DialogOkButton, QStringLiteral("Aceptar"),
                           {25, 132, 73, 25});
    // A focused button takes Enter as its own click (autoDefault, as in
    // every dialog); in the edit boxes Enter is Aceptar's.
    BitBtnAprobar->setDefault(true);
    BitBtnRechazo = button(this, "BitBtnRechazo", QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar"),
                           {108, 132, 73, 25});
    BitBtnRechazo->setToolTip(QStringLiteral("Rechazo"));

    setTabOrder(EdtPass, EdtUsuario);
    setTabOrder(EdtUsuario, BitBtnAprobar);
    setTabOrder(BitBtnAprobar, BitBtnRechazo);
    NameControls(*this, kControls);
    new TMarcoFoco(*this);

    connect(BitBtnAprobar, &QPushButton::clicked, this, [this] { TApplication::Guarded([this] { BitBtnAprobarClick(BitBtnAprobar); }); });
    connect(BitBtnRechazo, &QPushButton::clicked, this, &QDialog::reject);
    OnShow = [this](QObject *Sender) { TApplication::Guarded([this, Sender] { FormShow(Sender); }); };
}

TFrmUsuario::~TFrmUsuario()
{
    // Does nothing when the approval has already taken the logon, because TakeLogon leaves the
    // pointer null.
    m_logon.reset();
    // The box's text is handed over and cleared, so this copy is its last
    // holder and its buffer can be wiped.
    QString password = EdtPass->text();
    EdtPass->clear();
    SecureWipe(password);
}

void TFrmUsuario::FormShow(QObject *)
{
    // A validation nobody took is not left acting for the next one.
    m_logon.reset();
    EdtPass->setFocus();
    EdtUsuario->setText(m_dataModule.windowsUser());
}

void TFrmUsuario::BitBtnAprobarClick(QObject *)
{
    // Read at each click and outside the try, so a failure here is raised as it is, without the
    // logon wording added below.
    const TLogonSettings settings = TLogonSettings::FromEnvironment();
    try {
        // The logon stays in a local until impersonation succeeds; on a failure it is destroyed
        // here and m_logon is left as it was.
        std::unique_ptr<TLogon> logon = TLogon::LogonUser(EdtUsuario->text(), settings.Domain, EdtPass->text(), settings);
        if (!logon->Impersonate())
            throw Exception(QStringLiteral("Error de inicio de Sesión."));
        m_logon = std::move(logon);
    } catch (const std::exception &e) {
        // The cause goes between the heading and the request to check the data. Throwing also
        // skips accept(), which keeps the dialog open for another try.
        throw Exception(QStringLiteral("Error de inicio de Sesión \r\n") + exceptionMessage(e) + QStringLiteral("\r")
                        + QStringLiteral("Por favor verifique..."));
    }
    // Comes after m_logon is filled, so a caller that sees OK finds the logon there to take.
    accept();
}

// Ownership passes to the caller and m_logon becomes null, so a second call returns null and later
// resets here cannot release the caller's logon.
std::unique_ptr<TLogon> TFrmUsuario::TakeLogon()
{
    return std::move(m_logon);
}
