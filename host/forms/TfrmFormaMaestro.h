#pragma once

// The master form of the host's modules: the frame every module window shares
// (menu strip with the query-by-example filter, grid area with the detail
// scroll box, audit strip, status panel) and the DCOM connection to the
// module's application server. A module's main window derives from it and
// binds dtsFrm and DBQbe1 to its data set before calling FormCreate.
//
// The frame's parts carry their resource names as object names so that the
// data-aware controls and the derived forms find and fill them.

#include "VelborFormsExport.h"

#include "TComponent.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QFrame;
class QLabel;
class QScrollArea;
class QToolBar;
class QToolButton;
class SDCOMConnection;
class TDataSource;
class TVSDBQbe;

class VELBORFORMS_EXPORT TfrmFormaMaestro : public TForm
{
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget *parent = nullptr);
    ~TfrmFormaMaestro() override;

    // The master form's creation handler; a derived form's own handler calls it
    // once, after binding its data set.
    void FormCreate(QObject *Sender);

    // Runs the data set's query again: the query as the module gave it,
    // restricted to the current company and to the host's condition clause
    // (gStParHpv), plus filterCondition, a condition the framework's own
    // filter built with its values as the bound filterParams. A host clause
    // outside the condition grammar is shown as an error and the data set
    // stays closed: a filter that cannot be applied must not widen the list.
    void Requery(const QString &filterCondition = QString(),
                 const QList<QPair<QString, QVariant>> &filterParams = {});

    // The host's resize calls: the new height, and the new width and height.
    void CambiarAltura(int n);
    void CambiarTamano(int a, int b);

    // Components, as the resource names them.
    TDataSource *dtsFrm = nullptr;
    TVSDBQbe *DBQbe1 = nullptr;
    SDCOMConnection *DCOMCnction = nullptr;
    // The module's base query, set by the derived form's creation handler.
    QString gStSqlBase;

    // The frame.
    QFrame *GridPanel1 = nullptr;
    QFrame *PnlLogo = nullptr;
    QLabel *ImgVelbor = nullptr;
    QFrame *PnlMenu = nullptr;
    QFrame *PnlFiltQbe = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *TBtnFiltro = nullptr;
    QFrame *PnlFrmPrncpal = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *PnlGrdFrm = nullptr;
    // Its widget() carries the derived form's detail controls.
    QScrollArea *ScBFrm = nullptr;
    QFrame *pnlAuditor = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label16 = nullptr;
    QLabel *PnlStatus = nullptr;

private:
    // The data set's command text when FormCreate ran, before any restriction.
    QString m_moduleQuery;
};
