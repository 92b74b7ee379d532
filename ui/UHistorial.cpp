#include "UHistorial.h"

#include "DZelvano.h"
#include "FormFont.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDataSource.h"
#include "TField.h"
#include "TParam.h"
#include "TParams.h"
#include "TVelborDBgrid.h"
#include "UAccesibilidad.h"
#include "UMarcoFoco.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr TAccessibleControl kControls[] = {
    {u"LblCaso", u"Solicitud", u"El caso cuyo historial se muestra"},
    {u"DBGHistorial", u"Historial de la solicitud",
     u"Los pasos del flujo de la solicitud, el más reciente primero: fecha, responsable, estado, motivo y usuario"},
    {u"BitBtnCerrar", u"Cerrar", u"Cierra el historial"},
};

} // namespace

TFrmHistorial::TFrmHistorial(TDtmZelvano &dataModule, QWidget *parent)
    : TForm(parent), m_dataModule(dataModule), m_history(new TDataSource(this)), m_request(new TDataSource(this))
{
    setObjectName(QStringLiteral("FrmHistorial"));
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Historial de la Solicitud"));
    setFont(FormFont());
    resize(760, 260);

    LblCaso = new QLabel(this);
    LblCaso->setObjectName(QStringLiteral("LblCaso"));
    DBGHistorial = new TVelborDBgrid(this);
    DBGHistorial->setObjectName(QStringLiteral("DBGHistorial"));
    DBGHistorial->SetColumns({{QStringLiteral("FEC_REGI"), 130, {}},
                              {QStringLiteral("COD_RESP"), 90, {}},
                              {QStringLiteral("NOM_RESP"), 170, {}},
                              {QStringLiteral("DES_ESTA"), 80, {}},
                              {QStringLiteral("MOT_RECH"), 190, {}},
                              {QStringLiteral("ACT_USUA"), 70, {}}});
    DBGHistorial->SetTitleFont(FormFont());
    m_history->setDataSet(dataModule.QryWfHistorial);
    DBGHistorial->setDataSource(m_history);
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    connect(BitBtnCerrar, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblCaso);
    layout->addWidget(DBGHistorial, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnCerrar);
    layout->addLayout(buttons);
    NameControls(*this, kControls);
    new TMarcoFoco(*this);

    // A move in the request list makes another request current.
    m_request->setDataSet(dataModule.QryNmTeret);
    connect(m_request, &TDataSource::DataChange, this, [this](TField *field) {
        if (!field)
            follow();
    });
}

TFrmHistorial::~TFrmHistorial() = default;

void TFrmHistorial::ShowHistory()
{
    show();
    raise();
    activateWindow();
    open();
    DBGHistorial->setFocus();
}

void TFrmHistorial::Refresh()
{
    if (isVisible())
        open();
}

int TFrmHistorial::currentCase() const
{
    const SClientDataSet *requests = m_dataModule.QryNmTeret;
    if (!requests->Active() || requests->IsEmpty())
        return -1;
    return m_dataModule.QryNmTeretCAS_CONT->AsInteger();
}

// Runs inside the request data set's move: a failure is told once the move
// is done.
void TFrmHistorial::follow()
{
    if (!isVisible() || currentCase() == m_caseNumber)
        return;
    try {
        open();
    } catch (const std::exception &e) {
        ReportExceptionLater(e);
    }
}

void TFrmHistorial::open()
{
    SClientDataSet *history = m_dataModule.QryWfHistorial;
    history->Close();
    // Set first: a history that cannot be read is told once, not at every move.
    m_caseNumber = currentCase();
    if (m_caseNumber < 0) {
        LblCaso->setText(QStringLiteral("No hay una solicitud actual."));
        return;
    }
    LblCaso->setText(QStringLiteral("Caso %1").arg(m_caseNumber));
    history->Params().ParamByName(QStringLiteral("P_CAS_CONT")).setAsInteger(m_caseNumber);
    history->Open();
}

void TFrmHistorial::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier goes to the base form like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}
