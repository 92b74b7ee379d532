#include "TfrmFormaMaestro.h"

#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TConditionClause.h"
#include "TDBEdit.h"
#include "TDataSource.h"
#include "TParam.h"
#include "TParams.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVSDBQbe.h"
#include "TVelborDBgrid.h"
#include "TextConvert.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QGridLayout>
#include <QToolBar>
#include <QToolButton>
#include <limits>

namespace {

// The frame follows the form's size as the resource's aligned panels do; the
// host sets that size, so no layout may refuse it.
template <class Layout, class... Args>
Layout *frameLayout(QWidget *owner, int margin, Args... args)
{
    auto *layout = new Layout(owner, args...);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    return layout;
}

// The parent owns the widget; the object name lets it be found with findChild.
template <class Widget>
Widget *part(QWidget *parent, const char *name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFrame *panel(QWidget *parent, const char *name)
{
    auto *frame = part<QFrame>(parent, name);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// The strip under the grid area, which keeps its status panel exactly as wide
// as itself: the panel's text changes at every move, and a label whose width
// is free has its size hint follow its text, so that every new text would lay
// the whole frame out again (measuring the text anew) before it is painted.
class TStripLayout : public QVBoxLayout
{
public:
    TStripLayout(QWidget *owner, QWidget *fixedWidthChild) : QVBoxLayout(owner), m_child(fixedWidthChild) {}

    void setGeometry(const QRect &rect) override
    {
        const QMargins margins = contentsMargins();
        m_child->setFixedWidth(qMax(0, rect.width() - margins.left() - margins.right()));
        QVBoxLayout::setGeometry(rect);
    }

private:
    QWidget *m_child;
};

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint)
{
    auto *button = part<QToolButton>(bar, name);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("frmFormaMaestro"));
    dtsFrm = new TDataSource(this);
    dtsFrm->setObjectName(QStringLiteral("dtsFrm"));
    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));

    auto *formLayout = frameLayout<QVBoxLayout>(this, 0);

    // GridPanel1: the menu strip and, right of it, the logo.
    GridPanel1 = part<QFrame>(this, "GridPanel1");
    GridPanel1->setFixedHeight(65);
    auto *gridLayout = frameLayout<QHBoxLayout>(GridPanel1, 0);
    gridLayout->setSpacing(1);
    PnlMenu = panel(GridPanel1, "PnlMenu");
    buildMenuStrip();
    PnlLogo = panel(GridPanel1, "PnlLogo");
    PnlLogo->setFixedWidth(186);
    auto *logoLayout = frameLayout<QHBoxLayout>(PnlLogo, 1);
    ImgVelbor = part<QLabel>(PnlLogo, "ImgVelbor");
    ImgVelbor->setText(QStringLiteral("VELBOR"));
    ImgVelbor->setAlignment(Qt::AlignCenter);
    QFont logoFont = ImgVelbor->font();
    logoFont.setBold(true);
    logoFont.setPointSize(18);
    logoFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    ImgVelbor->setFont(logoFont);
    ImgVelbor->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    logoLayout->addWidget(ImgVelbor);
    gridLayout->addWidget(PnlMenu, 1);
    gridLayout->addWidget(PnlLogo);

    PnlFrmPrncpal = panel(this, "PnlFrmPrncpal");
    // A panel's bevel is one pixel wide: children start inside it.
    auto *mainLayout = frameLayout<QVBoxLayout>(PnlFrmPrncpal, 0);
    Panel2 = panel(PnlFrmPrncpal, "Panel2");
    mainLayout->addWidget(Panel2);

    buildGridArea();
    buildAuditStrip();

    PnlStatus = part<QLabel>(Panel2, "PnlStatus");
    PnlStatus->setFrameShape(QFrame::Panel);
    PnlStatus->setFrameShadow(QFrame::Sunken);
    PnlStatus->setFixedHeight(25);
    auto *panel2Layout = frameLayout<TStripLayout>(Panel2, 1, static_cast<QWidget *>(PnlStatus));

    panel2Layout->addWidget(PnlGrdFrm, 1);
    panel2Layout->addWidget(pnlAuditor);
    panel2Layout->addWidget(PnlStatus);

    formLayout->addWidget(GridPanel1);
    formLayout->addWidget(PnlFrmPrncpal, 1);

    buildMenus();

    DBGFrm->setDataSource(dtsFrm);
    VNvgdrFrm->setDataSource(dtsFrm);
    VNvgdrFrm->OnRefresh = [this] { Refresh(); };
    DBEUsuario->setDataSource(dtsFrm);
    DBEUsuario->setDataField(QStringLiteral("ACT_USUA"));
    DBEFecha->setDataSource(dtsFrm);
    DBEFecha->setDataField(QStringLiteral("ACT_HORA"));
    DBQbe1->OnApply = [this](const QString &condition, const TVSDBQbe::TParamList &params) {
        Requery(condition, params);
    };
    // The record's position changes with a move, not with a field.
    connect(dtsFrm, &TDataSource::DataChange, this, [this](TField *field) {
        if (!field)
            updateStatus();
    });
    connect(dtsFrm, &TDataSource::StateChange, this, [this] { updateStatus(); });
    connect(DBGFrm, &TVelborDBgrid::RecordActivated, this, [this] { ShowGrid(false); });
    connect(DBQbe1, &TVSDBQbe::FilterChanged, this, [this] { updateStatus(); });
    ShowGrid(false);

    OnCreate = [this](QObject *Sender) { FormCreate(Sender); };
}

// PnlMenu: the menus and the notes in the upper row, the filter toolbar and
// the navigator in the lower one, placed as the resource places them.
void TfrmFormaMaestro::buildMenuStrip()
{
    MMnFrm = part<QMenuBar>(PnlMenu, "MMnFrm");
    // On platforms with a global menu bar a native one would leave the panel.
    MMnFrm->setNativeMenuBar(false);
    MMnFrm->setGeometry(2, 2, 470, 24);
    // Never shown itself: it holds the criteria, and its dialog opens from the Filtrar command.
    DBQbe1 = part<TVSDBQbe>(PnlMenu, "DBQbe1");
    DBQbe1->hide();
    NotasVelbor = part<TVNotas>(PnlMenu, "NotasVelbor");
    NotasVelbor->setGeometry(484, 2, 70, 24);
    PnlFiltQbe = panel(PnlMenu, "PnlFiltQbe");
    PnlFiltQbe->setGeometry(2, 30, 250, 31);
    auto *filterLayout = frameLayout<QHBoxLayout>(PnlFiltQbe, 1);
    ToolBar1 = part<QToolBar>(PnlFiltQbe, "ToolBar1");
    ToolBar1->setIconSize(QSize(16, 16));
    TBtnFiltro = toolButton(ToolBar1, "TBtnFiltro", QStringLiteral("&Filtro"),
                            QStringLiteral("Filtrar por ejemplo (Ctrl+F)"));
    TBtnGrilla = toolButton(ToolBar1, "TBtnGrilla", QStringLiteral("&Grilla"),
                            QStringLiteral("Ver la grilla o el detalle (Ctrl+G)"));
    TBtnGrilla->setCheckable(true);
    TBtnNuevo = toolButton(ToolBar1, "TBtnNuevo", QStringLiteral("N&uevo"), QStringLiteral("Nuevo registro"));
    TBtnBorrar = toolButton(ToolBar1, "TBtnBorrar", QStringLiteral("&Borrar"), QStringLiteral("Borrar el registro"));
    filterLayout->addWidget(ToolBar1);
    VNvgdrFrm = part<TVNavegador>(PnlMenu, "VNvgdrFrm");
    VNvgdrFrm->setGeometry(260, 33, 240, 25);
}

// PnlGrdFrm: grid and detail scroll box in the same place, one shown.
void TfrmFormaMaestro::buildGridArea()
{
    PnlGrdFrm = panel(Panel2, "PnlGrdFrm");
    // Both in the same cell; the hidden one takes no room.
    m_gridArea = frameLayout<QGridLayout>(PnlGrdFrm, 5);
    DBGFrm = part<TVelborDBgrid>(PnlGrdFrm, "DBGFrm");
    ScBFrm = part<QScrollArea>(PnlGrdFrm, "ScBFrm");
    // The box only holds the detail: Tab goes from control to control
    // inside it and never stops on the box, which shows no focus.
    ScBFrm->setFocusPolicy(Qt::NoFocus);
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("ScBFrmContent"));
    detail->setMinimumSize(880 - 2, 509 - 2);
    ScBFrm->setWidget(detail);
    m_gridArea->addWidget(DBGFrm, 0, 0);
    m_gridArea->addWidget(ScBFrm, 0, 0);
}

void TfrmFormaMaestro::buildAuditStrip()
{
    pnlAuditor = panel(Panel2, "pnlAuditor");
    pnlAuditor->setFixedHeight(38);
    Label14 = part<QLabel>(pnlAuditor, "Label14");
    Label14->setText(QStringLiteral("Usuario"));
    Label14->setGeometry(8, 12, 45, 13);
    DBEUsuario = part<TDBEdit>(pnlAuditor, "DBEUsuario");
    DBEUsuario->setGeometry(56, 8, 100, 21);
    DBEUsuario->SetReadOnly(true);
    // Without focus the Tab key passes over the audit fields.
    DBEUsuario->setFocusPolicy(Qt::NoFocus);
    Label16 = part<QLabel>(pnlAuditor, "Label16");
    Label16->setText(QStringLiteral("Fecha"));
    Label16->setGeometry(170, 12, 40, 13);
    DBEFecha = part<TDBEdit>(pnlAuditor, "DBEFecha");
    DBEFecha->setGeometry(210, 8, 140, 21);
    DBEFecha->SetReadOnly(true);
    DBEFecha->setFocusPolicy(Qt::NoFocus);
}

// Makes one menu action owned by the form. The handler runs inside Guarded rather than straight
// from Qt's signal, so commands such as Nuevo may simply throw to tell the user something.
QAction *TfrmFormaMaestro::command(QMenu *menu, const char *name, const QString &text,
                                   const QKeySequence &keys, std::function<void()> run)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // Limits the shortcut to this form and its children, so that two forms side by side in one
    // window do not both claim Ctrl+S.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { TApplication::Guarded(run); });
    menu->addAction(action);
    // Shortcuts work wherever the focus is inside the form, embedded or not.
    addAction(action);
    return action;
}

void TfrmFormaMaestro::buildMenus()
{
    // Alt+R is left to the derived forms' buttons (a "&Rechazar").
    QMenu *records = MMnFrm->addMenu(QStringLiteral("R&egistro"));
    records->setObjectName(QStringLiteral("MnuRegistro"));
    MniPrimero = command(records, "MniPrimero", QStringLiteral("&Primero"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                         [this] { VNvgdrFrm->BtnClick(nbFirst); });
    MniAnterior = command(records, "MniAnterior", QStringLiteral("&Anterior"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                          [this] { VNvgdrFrm->BtnClick(nbPrior); });
    MniSiguiente = command(records, "MniSiguiente", QStringLiteral("&Siguiente"),
                           QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { VNvgdrFrm->BtnClick(nbNext); });
    MniUltimo = command(records, "MniUltimo", QStringLiteral("Ú&ltimo"), QKeySequence(Qt::CTRL | Qt::Key_End),
                        [this] { VNvgdrFrm->BtnClick(nbLast); });
    records->addSeparator();
    MniNuevo = command(records, "MniNuevo", QStringLiteral("&Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] {
        if (!OnNew)
            throw Exception(QStringLiteral("Esta forma no permite crear registros."));
        OnNew(this);
    });
    MniBorrar = command(records, "MniBorrar", QStringLiteral("&Borrar"), QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] {
        if (!OnDelete)
            throw Exception(QStringLiteral("Esta forma no permite borrar registros."));
        OnDelete(this);
    });
    MniGuardar = command(records, "MniGuardar", QStringLiteral("&Guardar"), QKeySequence(Qt::CTRL | Qt::Key_S),
                         [this] { VNvgdrFrm->BtnClick(nbPost); });
    MniCancelar = command(records, "MniCancelar", QStringLiteral("&Cancelar cambios"), QKeySequence(),
                          [this] { VNvgdrFrm->BtnClick(nbCancel); });

    QMenu *data = MMnFrm->addMenu(QStringLiteral("&Datos"));
    data->setObjectName(QStringLiteral("MnuDatos"));
    MniFiltrar = command(data, "MniFiltrar", QStringLiteral("&Filtrar..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                         [this] { DBQbe1->Run(); });
    MniQuitarFiltro = command(data, "MniQuitarFiltro", QStringLiteral("&Quitar filtro"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { DBQbe1->Clear(); });
    MniRefrescar = command(data, "MniRefrescar", QStringLiteral("&Refrescar"), QKeySequence(Qt::Key_F5),
                           [this] { Refresh(); });
    buildListCommands(records, data);

    QMenu *view = MMnFrm->addMenu(QStringLiteral("&Ver"));
    view->setObjectName(QStringLiteral("MnuVer"));
    MniGrilla = command(view, "MniGrilla", QStringLiteral("&Grilla"), QKeySequence(Qt::CTRL | Qt::Key_G),
                        [this] { ShowGrid(!GridVisible()); });
    MniGrilla->setCheckable(true);
    MniNotas = command(view, "MniNotas", QStringLiteral("&Notas"), QKeySequence(), [this] { NotasVelbor->ShowNotes(); });

    connect(TBtnFiltro, &QToolButton::clicked, MniFiltrar, &QAction::trigger);
    connect(TBtnGrilla, &QToolButton::clicked, MniGrilla, &QAction::trigger);
    connect(TBtnNuevo, &QToolButton::clicked, MniNuevo, &QAction::trigger);
    connect(TBtnBorrar, &QToolButton::clicked, MniBorrar, &QAction::trigger);
}

// QWidget's destructor, which runs after this one, takes the focus from a
// bound control, which then writes its pending change and notifies the
// sources: by then the form is no longer a TfrmFormaMaestro to update.
TfrmFormaMaestro::~TfrmFormaMaestro()
{
    disconnect(dtsFrm, nullptr, this, nullptr);
    disconnect(DBQbe1, nullptr, this, nullptr);
}

void TfrmFormaMaestro::FormCreate(QObject *)
{
    if (SClientDataSet *dataSet = dtsFrm->DataSet()) {
        // Has to be read before the first Requery replaces the command text; read later, it would
        // already hold conditions, and every re-query would add them again.
        m_moduleQuery = dataSet->CommandText();
        Requery();
    }
    // Needed without a data set too: the line then shows "0 de 0".
    updateStatus();
}

void TfrmFormaMaestro::Requery(const QString &filterCondition,
                               const QList<QPair<QString, QVariant>> &filterParams)
{
    SClientDataSet *dataSet = dtsFrm->DataSet();
    if (!dataSet)
        return;
    m_filterCondition = filterCondition;
    m_filterParams = filterParams;
    // The controls show the list once it is open again, not also closed.
    dtsFrm->HoldChanges();
    auto release = qScopeGuard([this] { dtsFrm->ReleaseChanges(); });
    dataSet->Close();

    const QStringList columns = TConditionClause::SelectListColumns(m_moduleQuery);
    QStringList conditions;
    QList<QPair<QString, QVariant>> params;
    for (const QString &column : columns) {
        if (column.section(QLatin1Char('.'), -1).compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0) {
            conditions << column + QStringLiteral(" = :P_FRM_EMPR");
            params.append({QStringLiteral("P_FRM_EMPR"), QVariant(qint16(Application().Tag))});
            break;
        }
    }
    QString statement;
    try {
        const TConditionClause host = TConditionClause::Parse(Globals().gStParHpv, columns);
        if (!host.IsEmpty()) {
            conditions << host.Sql();
            params += host.Params();
        }
        if (!filterCondition.isEmpty()) {
            conditions << QLatin1Char('(') + filterCondition + QLatin1Char(')');
            params += filterParams;
        }
        statement = conditions.isEmpty()
            ? m_moduleQuery
            : TConditionClause::AppendCondition(m_moduleQuery, conditions.join(QStringLiteral(" AND ")));
        statement += orderClause(columns);
    } catch (const Exception &e) {
        release.dismiss();
        dtsFrm->ReleaseChanges();
        TApplication::Report(e);
        return;
    }

    dataSet->setCommandText(statement);
    for (const auto &[name, value] : std::as_const(params)) {
        TParam &param = dataSet->Params().ParamByName(name);
        switch (value.typeId()) {
        case QMetaType::Short:
            param.setAsSmallInt(qint16(value.toInt()));
            break;
        case QMetaType::QString:
            param.setAsString(value.toString());
            break;
        case QMetaType::QDateTime:
            param.setAsDateTime(value.toDateTime());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            if (qAbs(value.toLongLong()) <= std::numeric_limits<qint32>::max()) {
                param.setAsInteger(qint32(value.toLongLong()));
                break;
            }
            [[fallthrough]];
        default:
            param.setAsFloat(value.toDouble());
        }
    }
    dataSet->Open();
}

void TfrmFormaMaestro::Refresh()
{
    Requery(m_filterCondition, m_filterParams);
}

void TfrmFormaMaestro::ShowGrid(bool grid)
{
    ScBFrm->setVisible(!grid);
    DBGFrm->setVisible(grid);
    MniGrilla->setChecked(grid);
    TBtnGrilla->setChecked(grid);
    // Only once the part is shown can it take the focus; the hidden one gave
    // its focus to whatever came next in the chain.
    if (QWidget *keyboard = grid ? static_cast<QWidget *>(DBGFrm) : DetailFocus.data())
        keyboard->setFocus(Qt::OtherFocusReason);
}

bool TfrmFormaMaestro::GridVisible() const
{
    return !DBGFrm->isHidden();
}

QString TfrmFormaMaestro::RecordPosition() const
{
    const SClientDataSet *dataSet = dtsFrm->DataSet();
    if (!dataSet || !dataSet->Active())
        return QStringLiteral("0 de 0");
    return QStringLiteral("%1 de %2%3")
        .arg(dataSet->RecNo())
        .arg(dataSet->FetchedCount())
        .arg(dataSet->CanFetchMore() ? QStringLiteral("+") : QString());
}

void TfrmFormaMaestro::updateStatus()
{
    const QString company = HasApplication() ? QString::number(Application().Tag) : QString();
    PnlStatus->setText(QStringLiteral(" %1   Empresa %2   Usuario %3   Registro %4%5")
                           .arg(fromWideText(Globals().gStNombProg.data()), company, Globals().gStCodiUsua,
                                RecordPosition(),
                                DBQbe1->Filtered() ? QStringLiteral("   (filtrado)") : QString()));
}

// Enter and Escape as the class library's forms take them: a focused button
// takes Enter as its own click; Enter elsewhere (an edit box, a check box)
// clicks the default button, Escape the cancel button. Controls that use
// Enter themselves (the grid, a memo) never pass it here.
void TfrmFormaMaestro::keyPressEvent(QKeyEvent *event)
{
    const auto press = [event](QAbstractButton *button) {
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->animateClick();
        event->accept();
        return true;
    };
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain
        && (press(focusedButton()) || press(DefaultButton)))
        return;
    if (event->key() == Qt::Key_Escape && plain && press(CancelButton))
        return;
    TForm::keyPressEvent(event);
}

QAbstractButton *TfrmFormaMaestro::focusedButton() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return nullptr;
    if (auto *button = qobject_cast<QPushButton *>(focus))
        return button;
    return qobject_cast<QToolButton *>(focus);
}

void TfrmFormaMaestro::CambiarAltura(int n)
{
    // The form's layouts impose no minimum, so the height is taken as given and the stretching
    // grid area absorbs the change.
    resize(width(), n);
}

void TfrmFormaMaestro::CambiarTamano(int a, int b)
{
    resize(a, b);
}
