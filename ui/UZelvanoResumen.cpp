// The approval form's summary of the company's requests (TFrmResumen): its
// command in the menu Ver, and the oldest pending request the approver
// chooses there, made current in the form's list.

#include "UZelvano.h"

#include "DZelvano.h"
#include "Exception.h"
#include "SClientDataSet.h"
#include "TApplication.h"
#include "TField.h"
#include "TVelborDBgrid.h"
#include "UResumen.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void TFrmZelvano::buildSummaryCommand()
{
    FrmResumen = new TFrmResumen(m_dataModule, this);
    connect(FrmResumen, &TFrmResumen::requestChosen, this,
            [this](int caseNumber) { TApplication::Guarded([this, caseNumber] { selectRequest(caseNumber); }); });
    MniResumen = command(MMnFrm->findChild<QMenu *>(QStringLiteral("MnuVer")), "MniResumen",
                         QStringLiteral("&Resumen de solicitudes"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                         [this] { FrmResumen->ShowSummary(); });
}

// The list is read only as far as the case, as an approver scrolling to it
// reads it; the form comes to the front with the list showing and the
// focus in it, on the case.
void TFrmZelvano::selectRequest(int caseNumber)
{
    SClientDataSet *requests = m_dataModule.QryNmTeret;
    if (requests->Active()) {
        for (int recNo = 1; recNo <= requests->FetchedCount() || requests->FetchMore(); ++recNo) {
            if (requests->Value(recNo, m_dataModule.QryNmTeretCAS_CONT).toInt() != caseNumber)
                continue;
            requests->setRecNo(recNo);
            ShowGrid(true);
            window()->raise();
            window()->activateWindow();
            DBGFrm->setFocus();
            return;
        }
    }
    throw Exception(QStringLiteral("La solicitud del caso %1 no está en la lista de solicitudes: el filtro no la "
                                   "muestra, o su caso no tiene la primera tarea del flujo.")
                        .arg(caseNumber));
}
