// The summary of the company's requests end to end: the window that
// Ctrl+Shift+S opens beside the approval form, with the real application
// server and database (SQLite, or PostgreSQL with ZELVANO_DATA_DATABASE),
// the document service over HTTP, the SMTP server and PAM. The test dates
// requests of its own days back from today, of several types and states and
// in two companies, counts them itself, and compares its counts with the
// chart's bars (their values, and from a picture of the chart that each bar
// is drawn where its value puts it), the tables and the oldest pending
// request; Enter and a double-click on that request select it in the form's
// list; the figures follow a decision and F5.

#include "E2EFixture.h"

#include "DZelvano.h"
#include "NaiveDateTime.h"
#include "SClientDataSet.h"
#include "TField.h"
#include "TRequestSummary.h"
#include "TDBCheckBox.h"
#include "TVelborDBgrid.h"
#include "UResumen.h"
#include "UZelvano.h"

#include <QAbstractBarSeries>
#include <QAccessible>
#include <QAction>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <map>

namespace {

// A request the test dates itself: company, case, state, type (empty: none)
// and how many days back from today, at this time of day.
struct TAgedRequest
{
    int company;
    int caseNumber;
    const char *state;
    const char *type;
    int daysAgo;
    QTime time;
};

const QTime kMidnight(0, 0);
const QTime kLastSecond(23, 59, 59);

// Every range's edges, at both ends of the day; approved and rejected ones
// beside them, and company 2's, none of which count for company 1.
const TAgedRequest kAged[] = {
    {1, 1901, "P", "P", 0, kLastSecond},  {1, 1902, "P", "D", 1, kMidnight},   {1, 1903, "P", "", 2, kMidnight},
    {1, 1904, "P", "P", 3, kLastSecond},  {1, 1905, "P", "P", 5, kMidnight},   {1, 1906, "P", "D", 6, kLastSecond},
    {1, 1907, "P", "P", 10, kMidnight},   {1, 1908, "P", "", 11, kLastSecond}, {1, 1909, "P", "D", 20, kMidnight},
    {1, 1910, "P", "P", 21, kLastSecond}, {1, 1911, "P", "P", 2, kMidnight},   {1, 1912, "A", "P", 1, kMidnight},
    {1, 1913, "R", "D", 4, kMidnight},    {1, 1914, "A", "D", 30, kMidnight},  {2, 2901, "P", "P", 1, kMidnight},
    {2, 2902, "P", "D", 4, kMidnight},    {2, 2903, "P", "", 12, kMidnight},   {2, 2904, "R", "P", 0, kMidnight},
};

// The seed's own requests are dated 2024: more than 20 days back. The oldest
// pending of company 1 is made 1001, in the list and AGOMEZ's to decide;
// company 2's 2001 older still.
constexpr int kOldest = 1001;
constexpr int kOldestDays = 1500;

QString typeLabel(const QString &type)
{
    return type.isEmpty() ? QStringLiteral("Sin tipo")
                          : type == QLatin1String("P") ? QStringLiteral("Parcial") : QStringLiteral("Definitivo");
}

// The test's own range of days waiting: 0-2, 3-5, 6-10, 11-20, more.
int rangeOf(int days)
{
    return days <= 2 ? 0 : days <= 5 ? 1 : days <= 10 ? 2 : days <= 20 ? 3 : 4;
}

using TBars = std::map<QString, QList<qreal>>;   // type label: the five ranges' counts

TBars chartBars()
{
    TBars bars;
    const QList<QAbstractSeries *> series = FrmZelvano->FrmResumen->ChvEspera->chart()->series();
    if (series.size() != 1)
        return bars;
    for (const QBarSet *set : static_cast<QAbstractBarSeries *>(series.first())->barSets()) {
        QList<qreal> values;
        for (int i = 0; i < set->count(); ++i)
            values << set->at(i);
        bars[set->label()] = values;
    }
    return bars;
}

QStringList tableRow(const QTableWidget *table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return cells;
}

} // namespace

class tst_UResumen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void cleanup() { m_env.tearDown(); }

    void barsAreTheCompanysCounts();
    void oldestIsSelectedInTheList_data();
    void oldestIsSelectedInTheList();
    void followsADecisionAndF5();
    void keyboardAndNames();

private:
    void setUpAged();
    void openSummary();
    // Counted by the test from the company's rows: states, and pending by range and type.
    std::map<QString, int> countStates(int company);
    TBars countPending(int company);
    void comparesWithTheDatabase(int company);
    void checkDrawnBars();

    E2EFixture m_env;
};

void tst_UResumen::setUpAged()
{
    m_env.setUp();
    m_env.addCompanySharingNumbers();
    const QDate today = NaiveNow().date();
    for (const TAgedRequest &aged : kAged) {
        const QDateTime date = NaiveDateTime(today.addDays(-aged.daysAgo), aged.time);
        const QString type = *aged.type ? QStringLiteral("'%1'").arg(QLatin1String(aged.type)) : QStringLiteral("NULL");
        m_env.exec(QStringLiteral("INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO,"
                                  " EST_SOLI, COD_EMPL, NRO_CONT, TIP_RETI, FEC_INIC) VALUES ('PORTAL', :H, 'A', :C, :E,"
                                  " 700, :S, 1032456789, 'CT-PRUEBA', %1, :F)")
                       .arg(type),
                   {date, aged.caseNumber, aged.company, QString::fromLatin1(aged.state), date});
    }
    // One as the employees' portal may write it on SQLite, in whole seconds,
    // at the first moment of the range's earliest day: it waited 5 days.
    m_env.exec(QStringLiteral("INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO,"
                              " EST_SOLI, COD_EMPL, NRO_CONT, TIP_RETI, FEC_INIC) VALUES ('PORTAL', '%1', 'A', 1915, 1,"
                              " 700, 'P', 1032456789, 'CT-PRUEBA', 'D', '%1')")
                   .arg(today.addDays(-5).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))));
    m_env.exec(QStringLiteral("UPDATE NM_TERET SET FEC_INIC = :F WHERE COD_EMPR = 1 AND CAS_CONT = :C"),
               {NaiveDateTime(today.addDays(-kOldestDays), QTime(9, 15)), kOldest});
    m_env.exec(QStringLiteral("UPDATE NM_TERET SET FEC_INIC = :F WHERE COD_EMPR = 2 AND CAS_CONT = 2001"),
               {NaiveDateTime(today.addDays(-kOldestDays - 500), QTime(9, 15))});
}

// Ctrl+Shift+S from inside the form, as the approver opens it, from the menu Ver.
void tst_UResumen::openSummary()
{
    QVERIFY(FrmZelvano->MMnFrm->findChild<QMenu *>(QStringLiteral("MnuVer"))->actions().contains(FrmZelvano->MniResumen));
    FrmZelvano->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FrmZelvano));
    FrmZelvano->DBCheckBox1->setFocus();
    QTest::keyClick(FrmZelvano->DBCheckBox1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(FrmZelvano->FrmResumen->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(FrmZelvano->FrmResumen));
}

std::map<QString, int> tst_UResumen::countStates(int company)
{
    std::map<QString, int> states;
    for (const QVariantMap &row : m_env.rows(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE COD_EMPR = %1").arg(company)))
        ++states[row.value(QStringLiteral("EST_SOLI")).toString().trimmed()];
    return states;
}

TBars tst_UResumen::countPending(int company)
{
    const QDate today = NaiveNow().date();
    TBars bars{{QStringLiteral("Parcial"), QList<qreal>(5, 0)}, {QStringLiteral("Definitivo"), QList<qreal>(5, 0)}};
    for (const QVariantMap &row : m_env.rows(
             QStringLiteral("SELECT FEC_INIC, TIP_RETI FROM NM_TERET WHERE COD_EMPR = %1 AND EST_SOLI = 'P'").arg(company))) {
        const QString label = typeLabel(row.value(QStringLiteral("TIP_RETI")).toString().trimmed());
        if (!bars.count(label))
            bars[label] = QList<qreal>(5, 0);
        const QDate date = row.value(QStringLiteral("FEC_INIC")).toDateTime().date();
        bars[label][rangeOf(int(date.daysTo(today)))] += 1;
    }
    return bars;
}

void tst_UResumen::comparesWithTheDatabase(int company)
{
    const TFrmResumen *summary = FrmZelvano->FrmResumen;
    QCOMPARE(chartBars(), countPending(company));

    const std::map<QString, int> states = countStates(company);
    const auto inState = [&states](const char *state) {
        const auto found = states.find(QLatin1String(state));
        return QString::number(found == states.end() ? 0 : found->second);
    };
    int total = 0;
    for (const auto &[state, count] : states)
        total += count;
    QCOMPARE(summary->GrdEstados->rowCount(), 4);
    QCOMPARE(tableRow(summary->GrdEstados, 0), (QStringList{QStringLiteral("Pendientes"), inState("P")}));
    QCOMPARE(tableRow(summary->GrdEstados, 1), (QStringList{QStringLiteral("Aprobadas"), inState("A")}));
    QCOMPARE(tableRow(summary->GrdEstados, 2), (QStringList{QStringLiteral("Rechazadas"), inState("R")}));
    QCOMPARE(tableRow(summary->GrdEstados, 3), (QStringList{QStringLiteral("Total"), QString::number(total)}));

    // The table beside the chart holds the chart's figures.
    const TBars bars = chartBars();
    QCOMPARE(summary->GrdEspera->rowCount(), kWaitingRangeCount);
    for (int range = 0; range < kWaitingRangeCount; ++range)
        for (int column = 1; column + 1 < summary->GrdEspera->columnCount(); ++column) {
            const QString label = summary->GrdEspera->horizontalHeaderItem(column)->text();
            QCOMPARE(summary->GrdEspera->item(range, column)->text().toDouble(), bars.at(label).at(range));
        }
}

// Each bar's segments are drawn in their set's colour where the value
// axis puts them, and nothing is drawn in a set's colour where it has no
// segment: read from a picture of the chart.
void tst_UResumen::checkDrawnBars()
{
    QChartView *view = FrmZelvano->FrmResumen->ChvEspera;
    QChart *chart = view->chart();
    const QImage picture = view->grab().toImage();
    QVERIFY(picture.save(QStringLiteral(ZELVANO_SCREENSHOT_DIR "/FrmResumen-%1.png")
                             .arg(qEnvironmentVariable("ZELVANO_DATA_DATABASE", QStringLiteral("sqlite"))),
                         "PNG"));
    auto *series = static_cast<QAbstractBarSeries *>(chart->series().first());
    const qreal ratio = picture.devicePixelRatio();
    const auto colourAt = [&](qreal range, qreal value) {
        const QPoint at = view->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(range, value), series)));
        return picture.pixelColor(int(at.x() * ratio), int(at.y() * ratio)).rgb();
    };
    for (int range = 0; range < kWaitingRangeCount; ++range) {
        qreal base = 0;
        for (QBarSet *set : series->barSets()) {
            if (set->at(range) > 0) {
                QCOMPARE(colourAt(range, base + set->at(range) / 2), set->color().rgb());
                base += set->at(range);
            }
        }
        // Above the bar's top, the plot's background.
        if (base > 0)
            for (QBarSet *set : series->barSets())
                QVERIFY(colourAt(range, base + 0.25) != set->color().rgb());
    }
}

void tst_UResumen::barsAreTheCompanysCounts()
{
    setUpAged();
    openSummary();
    comparesWithTheDatabase(1);
    // What the test dated itself lands in the ranges it names; nothing of the
    // seed falls within 20 days.
    const TBars bars = chartBars();
    QCOMPARE(bars.at(QStringLiteral("Parcial")), (QList<qreal>{2, 2, 1, 0, 1 + 6}));
    QCOMPARE(bars.at(QStringLiteral("Definitivo")), (QList<qreal>{1, 1, 1, 1, 0}));
    QCOMPARE(bars.at(QStringLiteral("Sin tipo")), (QList<qreal>{1, 0, 0, 1, 1}));
    checkDrawnBars();

    const TFrmResumen *summary = FrmZelvano->FrmResumen;
    QCOMPARE(tableRow(summary->GrdAntigua, 0).first(), QString::number(kOldest));
    QCOMPARE(tableRow(summary->GrdAntigua, 0).at(4), QString::number(kOldestDays));
    QCOMPARE(summary->GrdEspera->horizontalHeaderItem(summary->GrdEspera->columnCount() - 1)->text(),
             QStringLiteral("Total"));
    QCOMPARE(tableRow(summary->GrdEspera, 0).last(), QStringLiteral("4"));

    // The host's company changes: the next reading is company 2's alone.
    m_env.switchCompany(2);
    QTest::keyClick(summary->GrdAntigua, Qt::Key_F5);
    comparesWithTheDatabase(2);
    QCOMPARE(tableRow(summary->GrdAntigua, 0).first(), QStringLiteral("2001"));
    checkDrawnBars();
}

void tst_UResumen::oldestIsSelectedInTheList_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Enter") << true;
    QTest::newRow("double-click") << false;
}

void tst_UResumen::oldestIsSelectedInTheList()
{
    QFETCH(bool, byEnter);
    setUpAged();
    m_env.select(1003);
    openSummary();
    QTableWidget *oldest = FrmZelvano->FrmResumen->GrdAntigua;
    QCOMPARE(QApplication::focusWidget(), oldest);
    if (byEnter) {
        QTest::keyClick(oldest, Qt::Key_Return);
    } else {
        // A double-click comes after the first click of it.
        const QPoint at = oldest->visualItemRect(oldest->item(0, 2)).center();
        QTest::mouseClick(oldest->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(oldest->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(oldest->viewport(), Qt::LeftButton, {}, at);
    }
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), kOldest);
    QVERIFY(FrmZelvano->GridVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FrmZelvano->DBGFrm));

    // A pending request that the list does not show (its case has no
    // workflow task) is told, and the current request stays.
    m_env.exec(QStringLiteral("UPDATE NM_TERET SET FEC_INIC = :F WHERE COD_EMPR = 1 AND CAS_CONT = 1005"),
               {NaiveDateTime(NaiveNow().date().addDays(-kOldestDays - 1))});
    openSummary();
    QCOMPARE(tableRow(oldest, 0).first(), QStringLiteral("1005"));
    QTest::keyClick(oldest, Qt::Key_Return);
    QCOMPARE(m_env.errors, QStringList{QStringLiteral("La solicitud del caso 1005 no está en la lista de solicitudes: el "
                                                      "filtro no la muestra, o su caso no tiene la primera tarea del flujo.")});
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), kOldest);
}

// Open beside the form, the summary counts again after a decision, and on
// F5 and Actualizar after the database changed.
void tst_UResumen::followsADecisionAndF5()
{
    setUpAged();
    openSummary();
    const std::map<QString, int> before = countStates(1);
    m_env.view(kOldest);
    m_env.decide(true, {});
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(countStates(1).at(QStringLiteral("A")), before.at(QStringLiteral("A")) + 1);
    comparesWithTheDatabase(1);
    const QString nextOldest = tableRow(FrmZelvano->FrmResumen->GrdAntigua, 0).first();
    QVERIFY(nextOldest != QString::number(kOldest));

    // A request that arrives meanwhile counts from the next reading on.
    const QDateTime today = NaiveDateTime(NaiveNow().date(), QTime(7, 0));
    m_env.exec(QStringLiteral("INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO, EST_SOLI,"
                              " COD_EMPL, NRO_CONT, TIP_RETI, FEC_INIC) VALUES ('PORTAL', :H, 'A', 1990, 1, 700, 'P',"
                              " 1032456789, 'CT-PRUEBA', 'D', :F)"),
               {today, today});
    const QList<qreal> definitive = chartBars().at(QStringLiteral("Definitivo"));
    FrmZelvano->FrmResumen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FrmZelvano->FrmResumen));
    QTest::keyClick(FrmZelvano->FrmResumen->GrdEspera, Qt::Key_F5);
    QCOMPARE(chartBars().at(QStringLiteral("Definitivo")).first(), definitive.first() + 1);
    comparesWithTheDatabase(1);

    m_env.exec(QStringLiteral("DELETE FROM NM_TERET WHERE COD_EMPR = 1 AND CAS_CONT = 1990"));
    QTest::mouseClick(FrmZelvano->FrmResumen->BitBtnActualizar, Qt::LeftButton);
    QCOMPARE(chartBars().at(QStringLiteral("Definitivo")), definitive);
    comparesWithTheDatabase(1);

    // Closed, it reads nothing.
    QTest::keyClick(FrmZelvano->FrmResumen->GrdEspera, Qt::Key_Escape);
    QVERIFY(!FrmZelvano->FrmResumen->isVisible());
}

// Its own keys, the Tab order through its tables and buttons, and what a
// screen reader tells of each control.
void tst_UResumen::keyboardAndNames()
{
    m_env.setUp();
    openSummary();
    for (const QAction *action : FrmZelvano->findChildren<QAction *>())
        if (action != FrmZelvano->MniResumen)
            QVERIFY2(action->shortcut() != FrmZelvano->MniResumen->shortcut(), qPrintable(action->objectName()));

    const TFrmResumen *summary = FrmZelvano->FrmResumen;
    const QList<QWidget *> order{summary->GrdAntigua, summary->BitBtnActualizar, summary->BitBtnCerrar,
                                 summary->GrdEstados, summary->GrdEspera, summary->GrdAntigua};
    QCOMPARE(QApplication::focusWidget(), order.first());
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order.at(i));
    }

    const QList<QPair<QWidget *, QString>> names{
        {summary->GrdEstados, QStringLiteral("Solicitudes por estado")},
        {summary->ChvEspera, QStringLiteral("Gráfico de solicitudes pendientes por días en espera")},
        {summary->GrdEspera, QStringLiteral("Solicitudes pendientes por días en espera")},
        {summary->GrdAntigua, QStringLiteral("Solicitud pendiente más antigua")},
        {summary->BitBtnActualizar, QStringLiteral("Actualizar")},
        {summary->BitBtnCerrar, QStringLiteral("Cerrar")},
    };
    for (const auto &[widget, name] : names) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), qPrintable(name));
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!summary->isVisible());
}

QTEST_MAIN(tst_UResumen)
#include "tst_UResumen.moc"
