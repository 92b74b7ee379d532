// The master form destroyed while a control bound to its data source holds a
// change not yet written: the change reaches the field as the control loses
// the focus, and the form, half destroyed by then, is no longer told of it
// (under UBSan, a member call on the destroyed form stops the test). A move
// between two records repaints only the controls whose text changed and lays
// nothing out again. The list ordered by a click on a column's title, by the
// keys and the menu, and a column the query does not select refused.

#include "BoundDataSet.h"
#include "Exception.h"
#include "TDBCheckBox.h"
#include "TDBEdit.h"
#include "TDBMemo.h"
#include "TDBRadioGroup.h"
#include "TField.h"
#include "TVelborDBgrid.h"
#include "TfrmFormaMaestro.h"

#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QtTest>
#include <map>
#include <memory>

namespace {

// The paints, layout requests and read-only announcements each watched widget
// receives.
class TEventCount : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    int count(QObject *widget, QEvent::Type type) const
    {
        const auto found = m_counts.find({widget, type});
        return found == m_counts.end() ? 0 : found->second;
    }
    void clear() { m_counts.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ++m_counts[{watched, event->type()}];
        return QObject::eventFilter(watched, event);
    }

private:
    std::map<std::pair<QObject *, QEvent::Type>, int> m_counts;
};

} // namespace

class tst_TfrmFormaMaestro : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWithAPendingChangeKeepsTheChange();
    void aMoveRepaintsOnlyWhatChanged();
    void ordersByTitleKeysAndMenu();
};

void tst_TfrmFormaMaestro::destroyedWithAPendingChangeKeepsTheChange()
{
    BoundDataSet bound(QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    auto form = std::make_unique<TfrmFormaMaestro>();
    form->dtsFrm->setDataSet(&bound.DataSet());
    auto *edit = new TDBEdit(form->ScBFrm->widget());
    edit->setDataSource(form->dtsFrm);
    edit->setDataField(QStringLiteral("NOM_EMPL"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" Ines"));
    QCOMPARE(bound.DataSet().State(), dsEdit);

    form.reset();
    QCOMPARE(bound.DataSet().FieldByName(QStringLiteral("NOM_EMPL"))->AsString(), QStringLiteral("Lucía Ines"));
}

// Two employees of the same company: the company's controls keep their text
// from one to the other, the name's changes, and so does the status panel's
// record position.
void tst_TfrmFormaMaestro::aMoveRepaintsOnlyWhatChanged()
{
    BoundDataSet bound(QStringLiteral("SELECT COD_EMPR, COD_EMPL, NOM_EMPL, 'S' AS IND_ACTI, 'misma nota' AS NOTA"
                                      " FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL"));
    TfrmFormaMaestro form;
    form.dtsFrm->setDataSet(&bound.DataSet());
    QWidget *detail = form.ScBFrm->widget();
    const auto edit = [&](const char *field, int top) {
        auto *control = new TDBEdit(detail);
        control->setGeometry(10, top, 200, 21);
        control->setDataSource(form.dtsFrm);
        control->setDataField(QString::fromLatin1(field));
        return control;
    };
    TDBEdit *company = edit("COD_EMPR", 10);
    TDBEdit *name = edit("NOM_EMPL", 40);
    auto *note = new TDBMemo(detail);
    note->setGeometry(10, 70, 200, 50);
    note->setDataSource(form.dtsFrm);
    note->setDataField(QStringLiteral("NOTA"));
    auto *active = new TDBCheckBox(detail);
    active->setGeometry(10, 130, 100, 17);
    active->SetValueChecked(QStringLiteral("S"));
    active->setDataSource(form.dtsFrm);
    active->setDataField(QStringLiteral("IND_ACTI"));
    auto *companies = new TDBRadioGroup(detail);
    companies->setGeometry(10, 160, 200, 40);
    companies->SetItems({QStringLiteral("Uno"), QStringLiteral("Dos")}, {QStringLiteral("1"), QStringLiteral("2")}, 2);
    companies->setDataSource(form.dtsFrm);
    companies->setDataField(QStringLiteral("COD_EMPR"));
    form.ShowGrid(false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // From the second record on, the navigator's buttons stay as they are.
    bound.DataSet().Next();
    QVERIFY(!name->text().isEmpty());

    TEventCount events;
    const QList<QWidget *> unchanged{company, note, active, companies, companies->Button(0), companies->Button(1)};
    for (QWidget *widget : unchanged)
        events.watch(widget);
    events.watch(name);
    events.watch(form.PnlStatus);
    // Where a layout request would land: the form and the panels of its frame.
    const QList<QWidget *> frame{&form, form.PnlFrmPrncpal, form.Panel2, form.PnlGrdFrm, form.pnlAuditor, detail};
    for (QWidget *widget : frame)
        events.watch(widget);
    QSignalSpy companyText(company, &QLineEdit::textChanged);
    QSignalSpy noteText(note, &QPlainTextEdit::textChanged);
    const QRect statusPlace = form.PnlStatus->geometry();

    const auto layoutRequests = [&] {
        int requests = 0;
        for (QWidget *widget : frame)
            requests += events.count(widget, QEvent::LayoutRequest);
        return requests;
    };
    for (const char *move : {"next", "prior"}) {
        // What the form had still to lay out before this move (each level of
        // the frame asks the one above it in a pass of its own) is done first.
        do {
            events.clear();
            QCoreApplication::processEvents();
        } while (layoutRequests() > 0);
        events.clear();
        const QString before = name->text();
        if (qstrcmp(move, "next") == 0)
            bound.DataSet().Next();
        else
            bound.DataSet().Prior();
        QVERIFY2(name->text() != before, move);
        // The name's repaint shows the window's update has been painted.
        QTRY_VERIFY2(events.count(name, QEvent::Paint) > 0, move);
        QTRY_VERIFY2(events.count(form.PnlStatus, QEvent::Paint) > 0, move);
        for (QWidget *widget : unchanged) {
            QVERIFY2(events.count(widget, QEvent::Paint) == 0, qPrintable(widget->metaObject()->className()));
            QVERIFY2(events.count(widget, QEvent::ReadOnlyChange) == 0, qPrintable(widget->metaObject()->className()));
        }
        QCOMPARE(layoutRequests(), 0);
    }
    QCOMPARE(companyText.count(), 0);
    QCOMPARE(noteText.count(), 0);
    QCOMPARE(form.PnlStatus->geometry(), statusPlace);
    QVERIFY(form.PnlStatus->text().contains(QStringLiteral("Registro 2 de")));

    // The status panel still follows the strip's width.
    form.resize(form.width() + 40, form.height());
    QTRY_COMPARE(form.PnlStatus->width(), statusPlace.width() + 40);
}

namespace {

// The list's (name, code) pairs as the data set holds them, every row read.
QList<QPair<QString, double>> rowsOf(SClientDataSet &list)
{
    QList<QPair<QString, double>> rows;
    for (int recNo = 1; recNo <= list.FetchedCount() || list.FetchMore(); ++recNo)
        rows.append({list.Value(recNo, list.FieldByName(QStringLiteral("NOM_EMPL"))).toString(),
                     list.Value(recNo, list.FieldByName(QStringLiteral("COD_EMPL"))).toDouble()});
    return rows;
}

} // namespace

void tst_TfrmFormaMaestro::ordersByTitleKeysAndMenu()
{
    BoundDataSet bound(QStringLiteral("SELECT E.COD_EMPL, E.NOM_EMPL FROM BI_EMPLE E WHERE E.COD_EMPR = 1"), 3);
    SClientDataSet &list = bound.DataSet();
    list.setPrimaryIndex({QStringLiteral("COD_EMPL")});
    TfrmFormaMaestro form;
    form.dtsFrm->setDataSet(&list);
    form.DBGFrm->SetColumns({{QStringLiteral("COD_EMPL"), -1, {}}, {QStringLiteral("NOM_EMPL"), -1, {}}});
    form.FormCreate(&form);
    form.ShowGrid(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QTRY_VERIFY(form.DBGFrm->hasFocus());
    auto byName = rowsOf(list);
    QVERIFY(byName.size() > 3);
    std::sort(byName.begin(), byName.end());

    QHeaderView *titles = form.DBGFrm->horizontalHeader();
    const QPoint nameTitle(titles->sectionViewportPosition(1) + 5, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, nameTitle);
    QCOMPARE(form.OrderField(), QStringLiteral("NOM_EMPL"));
    QVERIFY(titles->isSortIndicatorShown());
    QCOMPARE(titles->sortIndicatorSection(), 1);
    QCOMPARE(rowsOf(list), byName);
    // Again: the other way, ties still by the key.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, nameTitle);
    QVERIFY(form.OrderDescending());
    auto descending = byName;
    std::stable_sort(descending.begin(), descending.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QCOMPARE(rowsOf(list), descending);

    // The keys: the grid's current column (the code), then the query's own order.
    form.DBGFrm->setCurrentIndex(form.DBGFrm->model()->index(0, 0));
    QTest::keyClick(form.DBGFrm, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form.OrderField(), QStringLiteral("COD_EMPL"));
    QVERIFY(!form.OrderDescending());
    QVERIFY(list.CommandText().endsWith(QStringLiteral(" ORDER BY E.COD_EMPL")));
    QTest::keyClick(form.DBGFrm, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.OrderField(), QString());
    QVERIFY(!titles->isSortIndicatorShown());
    QVERIFY(!list.CommandText().contains(QStringLiteral("ORDER BY")));

    try {
        form.SetOrder(QStringLiteral("COD_EMPR"));
        QFAIL("ordered by a column the query does not select");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("La lista no se puede ordenar por COD_EMPR."));
    }
    QCOMPARE(form.OrderField(), QString());
}

QTEST_MAIN(tst_TfrmFormaMaestro)
#include "tst_TfrmFormaMaestro.moc"
