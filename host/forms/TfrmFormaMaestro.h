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
#include <functional>
#include <memory>
#include <optional>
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
class SClientDataSet;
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

    // The list's order: by the field's column (one the query selects as a
    // plain column), ties in the order of the data set's primary index;
    // re-queries with the filter last applied. An empty field name gives
    // back the query's own order. A click on a grid title orders by its
    // column, again the other way; so does "Datos" > "Ordenar por la
    // columna" (Ctrl+O) for the grid's current column.
    void SetOrder(const QString &fieldName, bool descending = false);
    const QString &OrderField() const { return m_orderField; }
    bool OrderDescending() const { return m_orderDescending; }

    // What a data set of the list's own needs to read what dtsFrm's reads:
    // its fields, with their calculations, on connection (a connection of
    // its own, so that reading it leaves the list's rows on the server as
    // they are). The derived form sets it; without it no export is offered.
    struct TListCopy
    {
        std::unique_ptr<QObject> owner;
        SClientDataSet *dataSet = nullptr;
    };
    std::function<TListCopy(SDCOMConnection &connection)> OnListCopy;

    // Writes the list as the grid shows it (the filter and order applied,
    // every row, the grid's visible columns in their order) to path, as CSV
    // or PDF by its extension (TListExport), with the progress window, which
    // can cancel: the rows written, or none when cancelled. "Registro" >
    // "Exportar..." (Ctrl+E) asks for the file and says how it went.
    std::optional<int> ExportList(const QString &path);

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
    QAction *MniExportar = nullptr;
    QAction *MniOrdenar = nullptr;
    QAction *MniQuitarOrden = nullptr;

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
    void buildListCommands(QMenu *records, QMenu *data);
    void updateStatus();
    // The ORDER BY of the order set, for a query selecting columns; empty
    // for the query's own order.
    QString orderClause(const QStringList &columns) const;
    void orderByColumn(int column);
    void ExportarClick();
    // What the report's heading says of the filter applied.
    QString filterText() const;

    // The data set's command text when FormCreate ran, before any restriction.
    QString m_moduleQuery;
    QString m_filterCondition;
    QList<QPair<QString, QVariant>> m_filterParams;
    QString m_orderField;
    bool m_orderDescending = false;
    QGridLayout *m_gridArea = nullptr;
};
