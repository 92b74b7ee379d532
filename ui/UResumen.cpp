#include "UResumen.h"

#include "DZelvano.h"
#include "FormFont.h"
#include "NaiveDateTime.h"
#include "TApplication.h"
#include "UAccesibilidad.h"
#include "UMarcoFoco.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>

namespace {

constexpr TAccessibleControl kControls[] = {
    {u"LblFecha", u"Fecha de las cifras", u"Cuándo se contaron las cifras del resumen"},
    {u"GrdEstados", u"Solicitudes por estado",
     u"El número de solicitudes de la empresa en cada estado y en total"},
    {u"ChvEspera", u"Gráfico de solicitudes pendientes por días en espera",
     u"Una barra por rango de días en espera, dividida por tipo de retiro; la tabla siguiente tiene las mismas cifras"},
    {u"GrdEspera", u"Solicitudes pendientes por días en espera",
     u"Las cifras del gráfico: una fila por rango de días en espera, una columna por tipo de retiro"},
    {u"LblAntigua", u"Solicitud pendiente más antigua", u"La solicitud pendiente que más tiempo lleva esperando"},
    {u"GrdAntigua", u"Solicitud pendiente más antigua",
     u"Enter o doble clic la elige en la lista de solicitudes"},
    {u"BitBtnActualizar", u"Actualizar", u"Vuelve a contar las cifras (F5)"},
    {u"BitBtnCerrar", u"Cerrar", u"Cierra el resumen"},
};

constexpr QStringView kDateFormat = u"dd/MM/yyyy";

QString stateCaption(const QString &state)
{
    if (state == QLatin1String("P"))
        return QStringLiteral("Pendientes");
    if (state == QLatin1String("A"))
        return QStringLiteral("Aprobadas");
    if (state == QLatin1String("R"))
        return QStringLiteral("Rechazadas");
    return QStringLiteral("Estado %1").arg(state);
}

QString typeCaption(const QString &type)
{
    if (type.isNull())
        return QStringLiteral("Sin tipo");
    if (type == QLatin1String("P"))
        return QStringLiteral("Parcial");
    if (type == QLatin1String("D"))
        return QStringLiteral("Definitivo");
    return QStringLiteral("Tipo %1").arg(type);
}

// Known types first, in the form's order, then the others, then none.
int typeRank(const QString &type)
{
    if (type == QLatin1String("P"))
        return 0;
    if (type == QLatin1String("D"))
        return 1;
    return type.isNull() ? 3 : 2;
}

QTableWidget *table(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

void setRow(QTableWidget &grid, int row, const QStringList &cells)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells.at(column));
        bool number = false;
        cells.at(column).toDouble(&number);
        if (number)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid.setItem(row, column, item);
    }
}

// Room for its cells and no more, so that the chart takes the rest.
void fitRows(QTableWidget &grid)
{
    grid.resizeColumnsToContents();
    int width = 2 * grid.frameWidth();
    for (int column = 0; column < grid.columnCount(); ++column)
        width += grid.columnWidth(column);
    int height = grid.horizontalHeader()->sizeHint().height() + 2 * grid.frameWidth();
    for (int row = 0; row < grid.rowCount(); ++row)
        height += grid.rowHeight(row);
    grid.setFixedSize(width, height);
}

} // namespace

TFrmResumen::TFrmResumen(TDtmZelvano &dataModule, QWidget *parent) : TForm(parent), m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("FrmResumen"));
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Resumen de Solicitudes"));
    setFont(FormFont());
    resize(720, 600);

    LblFecha = new QLabel(this);
    LblFecha->setObjectName(QStringLiteral("LblFecha"));
    GrdEstados = table(this, "GrdEstados", {QStringLiteral("Estado"), QStringLiteral("Solicitudes")});

    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setFont(FormFont());
    chart->setTitleFont(FormFont());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(FormFont());
    ChvEspera = new QChartView(chart, this);
    ChvEspera->setObjectName(QStringLiteral("ChvEspera"));
    ChvEspera->setRenderHint(QPainter::Antialiasing);
    ChvEspera->setMinimumHeight(260);
    ChvEspera->setFocusPolicy(Qt::NoFocus);

    GrdEspera = table(this, "GrdEspera", {});
    LblAntigua = new QLabel(QStringLiteral("Solicitud pendiente más antigua:"), this);
    LblAntigua->setObjectName(QStringLiteral("LblAntigua"));
    GrdAntigua = table(this, "GrdAntigua",
                       {QStringLiteral("Caso"), QStringLiteral("Identificación"), QStringLiteral("Nombre Empleado"),
                        QStringLiteral("Fecha de Solicitud"), QStringLiteral("Días en espera"),
                        QStringLiteral("Tipo Retiro")});
    LblAntigua->setBuddy(GrdAntigua);
    // Enter and a double-click both activate the row.
    connect(GrdAntigua, &QAbstractItemView::activated, this, [this] {
        if (m_summary.oldest)
            emit requestChosen(m_summary.oldest->caseNumber);
    });

    BitBtnActualizar = new QPushButton(QStringLiteral("&Actualizar"), this);
    BitBtnActualizar->setObjectName(QStringLiteral("BitBtnActualizar"));
    BitBtnActualizar->setToolTip(QStringLiteral("Vuelve a contar las cifras (F5)"));
    connect(BitBtnActualizar, &QPushButton::clicked, this, [this] { TApplication::Guarded([this] { read(); }); });
    auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh, &QShortcut::activated, BitBtnActualizar, &QPushButton::click);
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    connect(BitBtnCerrar, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblFecha);
    auto *figures = new QHBoxLayout;
    figures->addWidget(GrdEstados, 0, Qt::AlignTop);
    figures->addWidget(GrdEspera, 0, Qt::AlignTop);
    figures->addStretch();
    layout->addLayout(figures);
    layout->addWidget(ChvEspera, 1);
    layout->addWidget(LblAntigua);
    layout->addWidget(GrdAntigua);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnActualizar);
    buttons->addWidget(BitBtnCerrar);
    layout->addLayout(buttons);
    setTabOrder(GrdEstados, GrdEspera);
    setTabOrder(GrdEspera, GrdAntigua);
    setTabOrder(GrdAntigua, BitBtnActualizar);
    setTabOrder(BitBtnActualizar, BitBtnCerrar);
    NameControls(*this, kControls);
    new TMarcoFoco(*this);
}

TFrmResumen::~TFrmResumen() = default;

void TFrmResumen::ShowSummary()
{
    show();
    raise();
    activateWindow();
    read();
    GrdAntigua->setFocus();
}

void TFrmResumen::Refresh()
{
    if (!isVisible())
        return;
    try {
        read();
    } catch (const std::exception &e) {
        ReportExceptionLater(e);
    }
}

void TFrmResumen::read()
{
    const QDateTime now = NaiveNow();
    m_summary = m_dataModule.readSummary(now.date());
    LblFecha->setText(QStringLiteral("Cifras de la empresa %1 al %2")
                          .arg(Application().Tag)
                          .arg(now.toString(QStringLiteral("dd/MM/yyyy hh:mm"))));
    showStates();
    showWaiting();
    showOldest();
}

void TFrmResumen::showStates()
{
    QStringList states{QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("R")};
    for (const TRequestSummary::TStateCount &count : m_summary.states)
        if (!states.contains(count.state))
            states.append(count.state);
    GrdEstados->setRowCount(int(states.size()) + 1);
    for (int row = 0; row < states.size(); ++row)
        setRow(*GrdEstados, row,
               {stateCaption(states.at(row)), QString::number(m_summary.requestsInState(states.at(row)))});
    setRow(*GrdEstados, int(states.size()), {QStringLiteral("Total"), QString::number(m_summary.total())});
    fitRows(*GrdEstados);
}

// The two withdrawal types always, then any other that has pending
// requests, and last those without a type.
QStringList TFrmResumen::types() const
{
    QStringList found{QStringLiteral("P"), QStringLiteral("D")};
    for (const TRequestSummary::TWaitingCount &count : m_summary.waiting) {
        const bool seen = std::any_of(found.cbegin(), found.cend(), [&count](const QString &type) {
            return type == count.type && type.isNull() == count.type.isNull();
        });
        if (!seen)
            found.append(count.type);
    }
    std::stable_sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return typeRank(a) != typeRank(b) ? typeRank(a) < typeRank(b) : a < b;
    });
    return found;
}

void TFrmResumen::showWaiting()
{
    const QStringList kinds = types();
    QChart *chart = ChvEspera->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }

    QStringList titles{QStringLiteral("Días en espera")};
    auto *series = new QStackedBarSeries;
    for (const QString &type : kinds) {
        titles << typeCaption(type);
        auto *bars = new QBarSet(typeCaption(type));
        for (int range = 0; range < kWaitingRangeCount; ++range)
            *bars << m_summary.pending(range, type);
        series->append(bars);
    }
    titles << QStringLiteral("Total");
    chart->addSeries(series);

    QStringList categories;
    int highest = 0;
    GrdEspera->clear();
    GrdEspera->setColumnCount(int(titles.size()));
    GrdEspera->setHorizontalHeaderLabels(titles);
    GrdEspera->setRowCount(kWaitingRangeCount);
    for (int range = 0; range < kWaitingRangeCount; ++range) {
        categories << kWaitingRanges[range].caption.toString();
        QStringList cells{categories.last()};
        int total = 0;
        for (const QString &type : kinds) {
            cells << QString::number(m_summary.pending(range, type));
            total += m_summary.pending(range, type);
        }
        cells << QString::number(total);
        setRow(*GrdEspera, range, cells);
        highest = std::max(highest, total);
    }
    fitRows(*GrdEspera);

    auto *days = new QBarCategoryAxis;
    days->append(categories);
    days->setTitleText(QStringLiteral("Días en espera"));
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);
    auto *requests = new QValueAxis;
    requests->setRange(0, std::max(highest, 1));
    requests->setLabelFormat(QStringLiteral("%d"));
    requests->applyNiceNumbers();
    requests->setTitleText(QStringLiteral("Solicitudes"));
    chart->addAxis(requests, Qt::AlignLeft);
    series->attachAxis(requests);
    chart->setTitle(m_summary.waiting.isEmpty() ? QStringLiteral("No hay solicitudes pendientes.")
                                    : QStringLiteral("Solicitudes pendientes por días en espera y tipo de retiro"));
}

void TFrmResumen::showOldest()
{
    GrdAntigua->setRowCount(m_summary.oldest ? 1 : 0);
    if (!m_summary.oldest) {
        LblAntigua->setText(QStringLiteral("No hay solicitudes pendientes."));
        fitRows(*GrdAntigua);
        return;
    }
    const TRequestSummary::TOldest &oldest = *m_summary.oldest;
    LblAntigua->setText(QStringLiteral("Solicitud pendiente más antigua (Enter o doble clic la elige en la lista):"));
    setRow(*GrdAntigua, 0,
           {QString::number(oldest.caseNumber), QString::number(oldest.employee, 'f', 0), oldest.employeeName,
            oldest.requestDate.toString(kDateFormat), QString::number(oldest.daysWaiting),
            typeCaption(oldest.type)});
    GrdAntigua->setCurrentCell(0, 0);
    fitRows(*GrdAntigua);
}

void TFrmResumen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}
