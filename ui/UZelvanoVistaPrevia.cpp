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
                             [this] { ShowPreview(MniVistaPrevia->isChecked()); });
    MniVistaPrevia->setCheckable(true);
    // Any change of the current row, or the list opened or closed.
    connect(dtsFrm, &TDataSource::DataChange, this, [this](TField *field) {
        if (!field)
            TApplication::Guarded([this] { followCurrentRequest(); });
    });
    connect(dtsFrm, &TDataSource::StateChange, this, [this] { TApplication::Guarded([this] { followCurrentRequest(); }); });
}

void TFrmZelvano::ShowPreview(bool visible)
{
    MniVistaPrevia->setChecked(visible);
    m_previewCompany = -1;
    m_previewCase = -1;
    if (!visible) {
        if (Preview)
            Preview->hide();
        return;
    }
    if (!Preview) {
        Preview = new TFrmVistaPrevia(this);
        connect(Preview, &TFrmVistaPrevia::Closed, this, [this] { ShowPreview(false); });
    }
    const QRect frame = window()->frameGeometry();
    Preview->move(frame.topRight() + QPoint(1, 0));
    Preview->resize(Preview->width(), frame.height());
    Preview->show();
    Preview->raise();
    followCurrentRequest();
}

void TFrmZelvano::showEvent(QShowEvent *event)
{
    TfrmFormaMaestro::showEvent(event);
    if (std::exchange(m_previewOnShow, false))
        TApplication::Guarded([this] { ShowPreview(true); });
}

// Fetches again only when another request became current: editing the
// reason or posting the request changes the row, not the request.
void TFrmZelvano::followCurrentRequest()
{
    // A decision works on the document of its request until it ends.
    if (!Preview || !Preview->isVisible() || m_deciding)
        return;
    const SClientDataSet *requests = m_dataModule.QryNmTeret;
    const bool current = requests->Active() && !requests->IsEmpty();
    const int company = current ? Application().Tag : -1;
    const int caseNumber = current ? m_dataModule.QryNmTeretCAS_CONT->AsInteger() : -1;
    if (company == m_previewCompany && caseNumber == m_previewCase)
        return;
    m_previewCompany = company;
    m_previewCase = caseNumber;
    if (!current) {
        Preview->ShowNotice(QStringLiteral("No hay ninguna solicitud seleccionada."));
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
        Preview->ShowFile(gStRutaArchivo);
    } catch (const Exception &e) {
        // What the approver was not shown is not viewed.
        m_viewedCompany = -1;
        m_viewedCase = -1;
        Preview->ShowNotice(e.Message());
    }
}
