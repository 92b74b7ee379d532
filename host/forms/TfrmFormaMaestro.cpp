#include "TfrmFormaMaestro.h"

#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TConditionClause.h"
#include "TDataSource.h"
#include "TParam.h"
#include "TParams.h"
#include "TextConvert.h"
#include "TVSDBQbe.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <limits>

namespace {

// The frame follows the form's size as the resource's aligned panels do; the
// host sets that size, so no layout may refuse it.
template <class Layout>
Layout *frameLayout(QWidget *owner, int margin)
{
    auto *layout = new Layout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    return layout;
}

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

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("frmFormaMaestro"));
    dtsFrm = new TDataSource(this);
    dtsFrm->setObjectName(QStringLiteral("dtsFrm"));
    DCOMCnction = new SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));

    auto *formLayout = frameLayout<QVBoxLayout>(this, 0);

    GridPanel1 = part<QFrame>(this, "GridPanel1");
    GridPanel1->setFixedHeight(65);
    auto *gridLayout = frameLayout<QHBoxLayout>(GridPanel1, 0);
    PnlMenu = panel(GridPanel1, "PnlMenu");
    auto *menuLayout = frameLayout<QHBoxLayout>(PnlMenu, 2);
    DBQbe1 = part<TVSDBQbe>(PnlMenu, "DBQbe1");
    PnlFiltQbe = panel(PnlMenu, "PnlFiltQbe");
    auto *filterLayout = frameLayout<QHBoxLayout>(PnlFiltQbe, 1);
    ToolBar1 = part<QToolBar>(PnlFiltQbe, "ToolBar1");
    TBtnFiltro = part<QToolButton>(ToolBar1, "TBtnFiltro");
    ToolBar1->addWidget(TBtnFiltro);
    filterLayout->addWidget(ToolBar1);
    menuLayout->addWidget(DBQbe1, 1);
    menuLayout->addWidget(PnlFiltQbe);
    PnlLogo = panel(GridPanel1, "PnlLogo");
    PnlLogo->setFixedWidth(186);
    auto *logoLayout = frameLayout<QHBoxLayout>(PnlLogo, 2);
    ImgVelbor = part<QLabel>(PnlLogo, "ImgVelbor");
    ImgVelbor->setText(QStringLiteral("VELBOR"));
    ImgVelbor->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(ImgVelbor);
    gridLayout->addWidget(PnlMenu, 1);
    gridLayout->addWidget(PnlLogo);

    PnlFrmPrncpal = panel(this, "PnlFrmPrncpal");
    auto *mainLayout = frameLayout<QVBoxLayout>(PnlFrmPrncpal, 1);
    Panel2 = panel(PnlFrmPrncpal, "Panel2");
    auto *panel2Layout = frameLayout<QVBoxLayout>(Panel2, 2);
    mainLayout->addWidget(Panel2);

    PnlGrdFrm = panel(Panel2, "PnlGrdFrm");
    auto *gridAreaLayout = frameLayout<QVBoxLayout>(PnlGrdFrm, 6);
    ScBFrm = part<QScrollArea>(PnlGrdFrm, "ScBFrm");
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("ScBFrmContent"));
    detail->setMinimumSize(880 - 2, 509 - 2);
    ScBFrm->setWidget(detail);
    gridAreaLayout->addWidget(ScBFrm);

    pnlAuditor = panel(Panel2, "pnlAuditor");
    pnlAuditor->setFixedHeight(38);
    auto *auditLayout = frameLayout<QHBoxLayout>(pnlAuditor, 4);
    auditLayout->setSpacing(6);
    Label14 = part<QLabel>(pnlAuditor, "Label14");
    Label16 = part<QLabel>(pnlAuditor, "Label16");
    auditLayout->addWidget(Label14);
    auditLayout->addWidget(Label16);
    auditLayout->addStretch(1);

    PnlStatus = part<QLabel>(Panel2, "PnlStatus");
    PnlStatus->setFrameShape(QFrame::Panel);
    PnlStatus->setFrameShadow(QFrame::Sunken);
    PnlStatus->setFixedHeight(27);

    panel2Layout->addWidget(PnlGrdFrm, 1);
    panel2Layout->addWidget(pnlAuditor);
    panel2Layout->addWidget(PnlStatus);

    formLayout->addWidget(GridPanel1);
    formLayout->addWidget(PnlFrmPrncpal, 1);

    OnCreate = [this](QObject *Sender) { FormCreate(Sender); };
}

TfrmFormaMaestro::~TfrmFormaMaestro() = default;

void TfrmFormaMaestro::FormCreate(QObject *)
{
    const QString company = HasApplication() ? QString::number(Application().Tag) : QString();
    PnlStatus->setText(QStringLiteral(" %1   Empresa %2   Usuario %3")
                           .arg(fromWideText(Globals().gStNombProg.data()), company,
                                Globals().gStCodiUsua));
    if (SClientDataSet *dataSet = dtsFrm->DataSet()) {
        m_moduleQuery = dataSet->CommandText();
        Requery();
    }
}

void TfrmFormaMaestro::Requery(const QString &filterCondition,
                               const QList<QPair<QString, QVariant>> &filterParams)
{
    SClientDataSet *dataSet = dtsFrm->DataSet();
    if (!dataSet)
        return;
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
    } catch (const Exception &e) {
        Application().HandleException(e);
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

void TfrmFormaMaestro::CambiarAltura(int n)
{
    resize(width(), n);
}

void TfrmFormaMaestro::CambiarTamano(int a, int b)
{
    resize(a, b);
}
