// The approval form's document preview: its menu item, and the window
// following the current request.

#include "UZelvano.h"

#include "DZelvano.h"
#include "Exception.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDataSource.h"
#include "TField.h"
#include "UVistaPrevia.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <utility>

void TFrmZelvano::buildPreviewCommand()
{
    auto *view = MMnFrm->findChild<QMenu *>(QStringLiteral("MnuVer"));
    view->addSeparator();
    MniVistaPrevia = command(view, "MniVistaPrevia", QStringLiteral("&Vista previa del documento"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                             [this] { MostrarVistaPrevia(MniVistaPrevia->isChecked()); });
    MniVistaPrevia->setCheckable(true);
    // Any change of the current row, or the list opened or closed.
    connect(dtsFrm, &TDataSource::DataChange, this, [this](TField *field) {
        if (!field)
            TApplication::Guarded([this] { followCurrentRequest(); });
    });
    connect(dtsFrm, &TDataSource::StateChange, this, [this] { TApplication::Guarded([this] { followCurrentRequest(); }); });
}

void TFrmZelvano::MostrarVistaPrevia(bool visible)
{
    MniVistaPrevia->setChecked(visible);
    m_previewEmpresa = -1;
    m_previewCaso = -1;
    if (!visible) {
        if (VistaPrevia)
            VistaPrevia->hide();
        return;
    }
    if (!VistaPrevia) {
        VistaPrevia = new TFrmVistaPrevia(this);
        connect(VistaPrevia, &TFrmVistaPrevia::Cerrada, this, [this] { MostrarVistaPrevia(false); });
    }
    const QRect frame = window()->frameGeometry();
    VistaPrevia->move(frame.topRight() + QPoint(1, 0));
    VistaPrevia->resize(VistaPrevia->width(), frame.height());
    VistaPrevia->show();
    VistaPrevia->raise();
    followCurrentRequest();
}

void TFrmZelvano::showEvent(QShowEvent *event)
{
    TfrmFormaMaestro::showEvent(event);
    if (std::exchange(m_previewOnShow, false))
        TApplication::Guarded([this] { MostrarVistaPrevia(true); });
}

// Fetches again only when another request became current: editing the
// reason or posting the request changes the row, not the request.
void TFrmZelvano::followCurrentRequest()
{
    // A decision works on the document of its request until it ends.
    if (!VistaPrevia || !VistaPrevia->isVisible() || m_deciding)
        return;
    const SClientDataSet *requests = m_dataModule.QryNmTeret;
    const bool current = requests->Active() && !requests->IsEmpty();
    const int empresa = current ? Application().Tag : -1;
    const int caso = current ? m_dataModule.QryNmTeretCAS_CONT->AsInteger() : -1;
    if (empresa == m_previewEmpresa && caso == m_previewCaso)
        return;
    m_previewEmpresa = empresa;
    m_previewCaso = caso;
    if (!current) {
        VistaPrevia->MostrarAviso(QStringLiteral("No hay ninguna solicitud seleccionada."));
        return;
    }
    previewCurrentRequest();
}

// The preview says, in place of the document, why it shows none: the request
// has no document, the service failed, or the file is of no kind it shows.
void TFrmZelvano::previewCurrentRequest()
{
    try {
        downloadDocument();
        VistaPrevia->Mostrar(gStRutaArchivo);
    } catch (const Exception &e) {
        // What the approver was not shown is not viewed.
        m_viewedEmpresa = -1;
        m_viewedCaso = -1;
        VistaPrevia->MostrarAviso(e.Message());
    }
}
