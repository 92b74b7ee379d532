#pragma once

// The master form of the host's modules: the frame every module window shares
// and the DCOM connection to the module's application server. A module's
// main window derives from it and binds dtsFrm and DBQbe1 to its data set
// before calling FormCreate.
//
// The frame, top to bottom: the menu strip (menus, notes, the filter toolbar
// and the navigator) beside the logo; the grid area, where the grid DBGFrm
// and the detail scroll box ScBFrm take turns (ShowGrid; the "Ver" menu,
// the toolbar's grid button, Ctrl+G, Enter on a grid row shows the detail);
// the audit strip with the user and time of the record's last change; the
// status panel with the record's position.
//
// Keyboard: Ctrl+Home, Ctrl+PgUp, Ctrl+PgDown and Ctrl+End move like the
// navigator; Ctrl+F opens the filter, Ctrl+Shift+F clears it, F5 re-queries;
// Ctrl+G switches grid and detail, the focus going with it; a focused button
// takes Enter as its own click, Enter elsewhere clicks the derived form's
// default button and Escape its cancel button, as a dialog's do; the
// captions' "&" letters work with Alt.
//
// The frame's parts carry their resource names as object names so that the
// derived forms and the host find and fill them.

#include "VelborFormsExport.h"

#include "TComponent.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QGridLayout;
class QToolBar;
class QToolButton;
class SDCOMConnection;
class TDBEdit;
class TDataSource;
class TVelborDBgrid;
class TVNavegador;
class TVNotas;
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
    // Requery with the filter last applied.
    void Refresh();

    // The host's resize calls: the new height, and the new width and height.
    void CambiarAltura(int n);
    void CambiarTamano(int a, int b);

    // Shows the grid (true) or the detail scroll box (false) in the grid area,
    // and gives the focus to the grid or to DetailFocus.
    void ShowGrid(bool grid);
    bool GridVisible() const;

    // The text of the status panel's record position ("3 de 10", "3 de 50+"
    // while more rows can be fetched, "0 de 0").
    QString RecordPosition() const;

    // The derived form's default (Enter) and cancel (Escape) buttons.
    QPointer<QPushButton> DefaultButton;
    QPointer<QPushButton> CancelButton;
    // The derived form's control that takes the focus when the detail shows.
    QPointer<QWidget> DetailFocus;

    // Components, as the resource names them.
    TDataSource *dtsFrm = nullptr;
    TVSDBQbe *DBQbe1 = nullptr;
    TVNotas *NotasVelbor = nullptr;
    TVNavegador *VNvgdrFrm = nullptr;
    SDCOMConnection *DCOMCnction = nullptr;
    // The module's base query, set by the derived form's creation handler.
    QString gStSqlBase;

    // The frame.
    QFrame *GridPanel1 = nullptr;
    QFrame *PnlLogo = nullptr;
    QLabel *ImgVelbor = nullptr;
    QFrame *PnlMenu = nullptr;
    QMenuBar *MMnFrm = nullptr;
    QFrame *PnlFiltQbe = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *TBtnFiltro = nullptr;
    QToolButton *TBtnGrilla = nullptr;
    // Record commands for modules whose data sets take new rows and deletions
    // (OnNew, OnDelete); a module without them disables these.
    QToolButton *TBtnNuevo = nullptr;
    QToolButton *TBtnBorrar = nullptr;
    QFrame *PnlFrmPrncpal = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *PnlGrdFrm = nullptr;
    TVelborDBgrid *DBGFrm = nullptr;
    // Its widget() carries the derived form's detail controls.
    QScrollArea *ScBFrm = nullptr;
    QFrame *pnlAuditor = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label16 = nullptr;
    TDBEdit *DBEUsuario = nullptr;
    TDBEdit *DBEFecha = nullptr;
    QLabel *PnlStatus = nullptr;

    // Menu items of MMnFrm.
    QAction *MniFiltrar = nullptr;
    QAction *MniQuitarFiltro = nullptr;
    QAction *MniRefrescar = nullptr;
    QAction *MniNuevo = nullptr;
    QAction *MniBorrar = nullptr;
    QAction *MniGuardar = nullptr;
    QAction *MniCancelar = nullptr;
    QAction *MniPrimero = nullptr;
    QAction *MniAnterior = nullptr;
    QAction *MniSiguiente = nullptr;
    QAction *MniUltimo = nullptr;
    QAction *MniGrilla = nullptr;
    QAction *MniNotas = nullptr;

    TNotifyEvent OnNew;
    TNotifyEvent OnDelete;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A menu item of the form, named name, whose shortcut works anywhere in
    // the form and whose errors reach the application's display; a derived
    // form adds its own commands with it.
    QAction *command(QMenu *menu, const char *name, const QString &text, const QKeySequence &keys,
                     std::function<void()> run);

private:
    // The focused push or tool button of the form, which takes Enter itself.
    QAbstractButton *focusedButton() const;
    void buildMenuStrip();
    void buildGridArea();
    void buildAuditStrip();
    void buildMenus();
    void updateStatus();

    // The data set's command text when FormCreate ran, before any restriction.
    QString m_moduleQuery;
    QString m_filterCondition;
    QList<QPair<QString, QVariant>> m_filterParams;
    QGridLayout *m_gridArea = nullptr;
};
