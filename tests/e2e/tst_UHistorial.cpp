// The history of a request end to end: the window that Ctrl+H opens beside
// the approval form lists what the decisions made through the form wrote to
// WF_NHTAR, with the real application server and database, the document
// service over HTTP, the SMTP server and the domain logon through PAM. It
// lists the current company's rows of the current case only, newest first,
// follows the current request and a decision made while it shows, and
// changes nothing.

#include "E2EFixture.h"

#include "DZelvano.h"
#include "Exception.h"
#include "SClientDataSet.h"
#include "TDBCheckBox.h"
#include "TField.h"
#include "TVelborDBgrid.h"
#include "UHistorial.h"
#include "UZelvano.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// The dates the window lists, in its order.
QList<QDateTime> listedDates()
{
    QList<QDateTime> dates;
    SClientDataSet *history = DtmZelvano->QryWfHistorial;
    for (history->First(); !history->Eof(); history->Next())
        dates << DtmZelvano->QryWfHistorialFEC_REGI->AsDateTime();
    return dates;
}

const QString kRecorded1001 = QStringLiteral("Pendiente | PORTAL | 79845123 | Andrés Felipe Gómez Peña | ");

} // namespace

class tst_UHistorial : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_env.start(); }
    void cleanupTestCase() { m_env.finish(); }
    void cleanup() { m_env.tearDown(); }

    void listsTheRowsADecisionWrote_data();
    void listsTheRowsADecisionWrote();
    void followsTheCurrentRequest();
    void readOnly();

private:
    void openHistory();

    E2EFixture m_env;
};

// Ctrl+H from inside the form, as the approver opens it, from the menu Ver.
void tst_UHistorial::openHistory()
{
    m_env.openHistory();
    QVERIFY(FrmZelvano->MMnFrm->findChild<QMenu *>(QStringLiteral("MnuVer"))->actions().contains(FrmZelvano->MniHistorial));
}

void tst_UHistorial::listsTheRowsADecisionWrote_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("decided");
    QTest::addColumn<QString>("registered");

    QTest::newRow("approval") << 1001 << true
                              << QStringLiteral("Aprobada | AGOMEZ | 79845123 | Andrés Felipe Gómez Peña | ")
                              << kRecorded1001;
    QTest::newRow("rejection") << 1002 << false
                               << QStringLiteral("Rechazada | AGOMEZ | 79845123 | Andrés Felipe Gómez Peña | "
                                                 "Falta la firma del empleado.")
                               << QStringLiteral("Pendiente | PORTAL | 79845123 | Andrés Felipe Gómez Peña | ");
}

// Company 2 numbers a case 1001 of its own, with its own first task: its
// rows are not company 1's history.
void tst_UHistorial::listsTheRowsADecisionWrote()
{
    QFETCH(int, caso);
    QFETCH(bool, approve);
    QFETCH(QString, decided);
    QFETCH(QString, registered);

    m_env.setUp();
    m_env.addCompanySharingNumbers();
    m_env.view(caso);
    m_env.decide(approve, QStringLiteral("Falta la firma del empleado."));
    // Case 1002's notice fails (its employee's address is not valid); the
    // decision stays recorded all the same.
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QVERIFY(m_env.mailLog().startsWith(approve ? "Correo Enviado Exitosamente" : "Error Procesando (R)"));

    m_env.select(caso);
    openHistory();
    QCOMPARE(FrmZelvano->FrmHistorial->LblCaso->text(), QStringLiteral("Caso %1").arg(caso));
    QCOMPARE(E2EFixture::historyRows(), (QStringList{decided, registered}));
    const QList<QDateTime> dates = listedDates();
    QVERIFY(dates.at(0) > dates.at(1));
    // The decision's row is the one the database holds for it.
    const QVariantMap written = m_env.row(
        QStringLiteral("SELECT FEC_REGI FROM WF_NHTAR WHERE COD_EMPR = 1 AND CAS_CONT = %1 AND RMT_CONT > 1").arg(caso));
    QCOMPARE(dates.at(0), written.value(QStringLiteral("FEC_REGI")).toDateTime());
    QCOMPARE(m_env.rows(QStringLiteral("SELECT * FROM WF_NHTAR WHERE COD_EMPR = 2 AND CAS_CONT = 1001")).size(), 1);
}

// Open beside the form, the history shows the current request's, and a
// decision made meanwhile appears in it at once.
void tst_UHistorial::followsTheCurrentRequest()
{
    m_env.setUp();
    m_env.select(1003);
    openHistory();
    QCOMPARE(E2EFixture::historyRows(),
             (QStringList{QStringLiteral("Aprobada | AGOMEZ | 79845123 | Andrés Felipe Gómez Peña | "),
                          QStringLiteral("Pendiente | PORTAL | 79845123 | Andrés Felipe Gómez Peña | ")}));

    // A rejection recorded before: its reason is the request's.
    m_env.select(1004);
    QCOMPARE(FrmZelvano->FrmHistorial->LblCaso->text(), QStringLiteral("Caso 1004"));
    QCOMPARE(E2EFixture::historyRows(),
             (QStringList{QStringLiteral("Rechazada | LMARTINE | 52345678 | Lucía Martínez Ibáñez | La "
                                         "cotización no trae el NIT del contratista; adjúntela de nuevo, "
                                         "por favor."),
                          QStringLiteral("Pendiente | PORTAL | 52345678 | Lucía Martínez Ibáñez | ")}));

    m_env.view(1001);
    QCOMPARE(E2EFixture::historyRows(), QStringList{kRecorded1001});
    m_env.decide(true, {});
    QVERIFY2(m_env.errors.isEmpty(), qPrintable(m_env.errors.join(u'\n')));
    QCOMPARE(E2EFixture::historyRows().size(), 2);
    QVERIFY(E2EFixture::historyRows().first().startsWith(QStringLiteral("Aprobada | AGOMEZ")));

    // Closed, it reads nothing; opened again it reads the current request's.
    QTest::keyClick(FrmZelvano->FrmHistorial->DBGHistorial, Qt::Key_Escape);
    QVERIFY(!FrmZelvano->FrmHistorial->isVisible());
    m_env.select(1003);
    QCOMPARE(FrmZelvano->FrmHistorial->LblCaso->text(), QStringLiteral("Caso 1001"));
    openHistory();
    QCOMPARE(FrmZelvano->FrmHistorial->LblCaso->text(), QStringLiteral("Caso 1003"));
}

// Nothing in the window edits a row, and the server stores nothing through
// the history's provider.
void tst_UHistorial::readOnly()
{
    m_env.setUp();
    m_env.select(1003);
    openHistory();
    TVelborDBgrid *grid = FrmZelvano->FrmHistorial->DBGHistorial;
    QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            QVERIFY(!(model->flags(model->index(row, column)) & Qt::ItemIsEditable));
    const QList<QVariantMap> before = m_env.rows(QStringLiteral("SELECT * FROM WF_NHTAR ORDER BY CAS_CONT, FEC_REGI"));
    grid->setFocus();
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_X, Qt::Key_Delete, Qt::Key_Return})
        QTest::keyClick(grid, key);
    QCOMPARE(DtmZelvano->QryWfHistorial->State(), dsBrowse);

    SClientDataSet *history = DtmZelvano->QryWfHistorial;
    QVERIFY_THROWS_EXCEPTION(Exception, {
        history->Edit();
        DtmZelvano->QryWfHistorialACT_USUA->setAsString(QStringLiteral("OTRO"));
        history->Post();
    });
    history->Cancel();
    QCOMPARE(m_env.rows(QStringLiteral("SELECT * FROM WF_NHTAR ORDER BY CAS_CONT, FEC_REGI")), before);
    QVERIFY(m_env.errors.isEmpty());
}

QTEST_MAIN(tst_UHistorial)
#include "tst_UHistorial.moc"
