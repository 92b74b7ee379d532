// What the approver sees when the database fails under the approval form,
// with the fault made real against the real application server: the
// PostgreSQL server of its own cluster crashed (pg_ctl -m immediate) and
// started again, a table changed under the running form, the SQLite file
// locked by another writer beyond the busy time-out, the request changed by
// another session. After each: the message shown (one per operation,
// Spanish, no password), the form's state, the rows in the database, the
// document in the folder route of the document service (uploaded, filed) and
// in the local integration folder; then the same action once the fault is
// gone. Approvals log on through PAM (pam_wrapper), as the route's filing does.

#include "DZelvano.h"
#include "PostgresFaultControl.h"
#include "Dialogs.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "ServerIdentity.h"
#include "ServerRegistry.h"
#include "TApplication.h"
#include "TDBMemo.h"
#include "TDatabaseLocation.h"
#include "TDbConnection.h"
#include "TField.h"
#include "TShell.h"
#include "TVNavegador.h"
#include "TVelborDBgrid.h"
#include "TZelvanoServer.h"
#include "UUsuario.h"
#include "UZelvano.h"
#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kTable = QStringLiteral("VNmRetce");
const QString kDocument = QStringLiteral("soporte-1002.pdf");
// Case 1002, pending, responsible AGOMEZ's employee, employee 1020304050.
constexpr int kCase = 1002;
constexpr int kEmployee = 1020304050;

bool onPostgres()
{
    return ServerFixture::onPostgres();
}

TDatabaseLocation location()
{
    return TDatabaseLocation::fromParams(HostConnectionParams());
}

} // namespace

class tst_DatabaseFailures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lookupFailureToldOnce();
    void failures_data();
    void failures();
    void approvalLostMidwayLeavesNothing();
    void reopensOnlyWhenLost();
    void listLostWithItsCursor();

private:
    // The fault of a row of the table and how it is taken away again.
    void makeFault(const QString &fault);
    void removeFault(const QString &fault);
    void sql(const QString &text);
    QVariant value(const QString &query);
    void openModule();
    void closeModule();
    void select(int caseNumber);
    void viewDocument();
    void reject(const QString &reason);
    // Approves, the domain password accepted at the credential dialog.
    void approve();
    QString mailLog() const;
    QString localDocument() const { return m_drive.path() + QStringLiteral("/Integracion/") + kDocument; }
    QString routeDocument() const;
    QString filedDocument() const;
    TZelvanoServer &server() const;

    ServerFixture m_fixture;
    std::unique_ptr<TApplication> m_application;
    QTemporaryDir m_drive;
    QTemporaryDir m_route;
    QStringList m_errors;
    QStringList m_dialogs;
    // A second writer's connection holding the SQLite write lock.
    std::unique_ptr<TDbConnection> m_locker;
    bool m_crashed = false;
};

void tst_DatabaseFailures::initTestCase()
{
    QVERIFY(m_drive.isValid() && m_route.isValid());
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Integracion")));
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Velbor/Vevi/nm/wrk")));
    SetDriveRoot(QLatin1Char('C'), m_drive.path());
    qputenv("ZELVANO_NOTAS_DIR", QFile::encodeName(m_drive.path() + QStringLiteral("/notas")));
    TShell::SetRecorder([](const TShellCall &) {});
    SetDialogResponder([this](const TDialogRequest &request) {
        m_dialogs << request.text;
        return int(request.buttons & mbYes ? mrYes : mrOk);
    });
}

void tst_DatabaseFailures::init()
{
    m_errors.clear();
    m_dialogs.clear();
    m_fixture.reset();
    // A write waits a fifth of a second for another writer's lock, not ten.
    RegisterServerClass(QString::fromUtf16(kServerGUID), QString::fromUtf16(kServerName), [](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
        TDatabaseLocation l = TDatabaseLocation::fromParams(params);
        l.busyTimeoutMs = 200;
        return std::make_unique<TZelvanoServer>(l, params.companyCode);
    });
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
    sql(QStringLiteral("UPDATE GN_USUAR SET USU_WIND = '%1' WHERE COD_USUA = 'AGOMEZ'")
            .arg(qEnvironmentVariable("ZELVANO_TEST_WINDOWS_USER")));
    sql(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = NULL, RUT_CONT = '%1' WHERE COD_EMPR = 1").arg(m_route.path()));
    const QString folder = QFileInfo(routeDocument()).path();
    QDir(folder).removeRecursively();
    QDir(QFileInfo(filedDocument()).path()).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QFile document(routeDocument());
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write("%PDF-1.4 recibo de matrícula");
    document.close();
    QFile::remove(localDocument());
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { m_errors << message; };
}

void tst_DatabaseFailures::cleanup()
{
    if (m_crashed)
        ControlPostgresFault("resume");
    m_crashed = false;
    m_locker.reset();
    closeModule();
    m_application.reset();
}

void tst_DatabaseFailures::openModule()
{
    m_application->CreateForm(DtmZelvano);
    m_application->CreateForm(FrmZelvano, *DtmZelvano);
    m_application->CreateForm(FrmUsuario, *DtmZelvano);
    const TNotifyEvent shown = FrmUsuario->OnShow;
    FrmUsuario->OnShow = [shown](QObject *Sender) {
        shown(Sender);
        QTimer::singleShot(0, FrmUsuario, [] {
            FrmUsuario->EdtPass->setText(qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD"));
            QTest::mouseClick(FrmUsuario->BitBtnAprobar, Qt::LeftButton);
        });
    };
    FrmZelvano->show();
    QVERIFY(QTest::qWaitForWindowExposed(FrmZelvano));
}

void tst_DatabaseFailures::closeModule()
{
    if (FrmZelvano)
        m_application->FreeComponent(std::exchange(FrmZelvano, nullptr));
    if (FrmUsuario)
        m_application->FreeComponent(std::exchange(FrmUsuario, nullptr));
    if (DtmZelvano)
        m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
}

TZelvanoServer &tst_DatabaseFailures::server() const
{
    return dynamic_cast<TZelvanoServer &>(FrmZelvano->DCOMCnction->AppServer());
}

void tst_DatabaseFailures::sql(const QString &text)
{
    TDbConnection connection(location());
    QSqlQuery q(connection.db());
    QVERIFY2(q.exec(text), qPrintable(text + QStringLiteral(": ") + q.lastError().text()));
}

QVariant tst_DatabaseFailures::value(const QString &query)
{
    TDbConnection connection(location());
    QSqlQuery q(connection.db());
    if (!q.exec(query) || !q.next())
        return QStringLiteral("error: ") + q.lastError().text();
    return q.value(0);
}

QString tst_DatabaseFailures::routeDocument() const
{
    return QStringLiteral("%1/1/%2/%3/%4/%5").arg(m_route.path()).arg(kEmployee).arg(kCase).arg(kTable, kDocument);
}

QString tst_DatabaseFailures::filedDocument() const
{
    return QStringLiteral("%1/integracion/1/%2/%3/%4/%5").arg(m_route.path()).arg(kEmployee).arg(kCase).arg(kTable, kDocument);
}

QString tst_DatabaseFailures::mailLog() const
{
    QFile file(m_drive.path() + QStringLiteral("/Velbor/Vevi/nm/wrk/MailLog.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

void tst_DatabaseFailures::select(int caseNumber)
{
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    requests->First();
    while (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() != caseNumber && !requests->Eof())
        requests->Next();
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), caseNumber);
}

void tst_DatabaseFailures::viewDocument()
{
    FrmZelvano->ShowGrid(false);
    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(QFile::exists(localDocument()));
}

void tst_DatabaseFailures::reject(const QString &reason)
{
    FrmZelvano->DBMMotRech->setFocus();
    FrmZelvano->DBMMotRech->selectAll();
    FrmZelvano->DBMMotRech->insertPlainText(reason);
    QTest::mouseClick(FrmZelvano->BitBtnRechazar, Qt::LeftButton);
}

void tst_DatabaseFailures::approve()
{
    QTest::mouseClick(FrmZelvano->BitBtnAprobar, Qt::LeftButton);
}

void tst_DatabaseFailures::makeFault(const QString &fault)
{
    if (fault == QLatin1String("crash")) {
        ControlPostgresFault("crash");
        m_crashed = true;
    } else if (fault == QLatin1String("crash-before-task")) {
        // The server goes away in the middle of the decision, its request
        // update already sent in the open transaction.
        server().setFailureInjector([this](const QString &, const QString &detail) {
            if (!m_crashed && detail.startsWith(QLatin1String("EjecutarSQL INSERT INTO WF_NHTAR"))) {
                ControlPostgresFault("crash");
                m_crashed = true;
            }
        });
    } else if (fault == QLatin1String("crash-at-commit")) {
        // Every write of the decision sent, the server goes before the commit.
        server().setFailureInjector([this](const QString &, const QString &detail) {
            if (!m_crashed && detail == QLatin1String("ConfirmarTransaccion")) {
                ControlPostgresFault("crash");
                m_crashed = true;
            }
        });
    } else if (fault == QLatin1String("workflow-column")) {
        sql(QStringLiteral("ALTER TABLE WF_NHTAR RENAME COLUMN COD_FLUJ TO COD_FLUX"));
    } else if (fault == QLatin1String("workflow-insert")) {
        sql(QStringLiteral("ALTER TABLE WF_NHTAR RENAME COLUMN NRO_CONT TO NRO_CONX"));
    } else if (fault == QLatin1String("changed")) {
        // Another approver's session, after the form read the request.
        sql(QStringLiteral("UPDATE NM_TERET SET ACT_USUA = 'LMARTINE' WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(kCase));
    } else if (fault == QLatin1String("lock")) {
        m_locker = std::make_unique<TDbConnection>(location());
        QSqlQuery q(m_locker->db());
        QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown fault ") + fault));
    }
}

void tst_DatabaseFailures::removeFault(const QString &fault)
{
    if (fault.startsWith(QLatin1String("crash"))) {
        if (FrmZelvano && FrmZelvano->DCOMCnction->Connected())
            server().setFailureInjector({});
        if (m_crashed)
            ControlPostgresFault("resume");
        m_crashed = false;
    } else if (fault == QLatin1String("workflow-column")) {
        sql(QStringLiteral("ALTER TABLE WF_NHTAR RENAME COLUMN COD_FLUX TO COD_FLUJ"));
    } else if (fault == QLatin1String("workflow-insert")) {
        sql(QStringLiteral("ALTER TABLE WF_NHTAR RENAME COLUMN NRO_CONX TO NRO_CONT"));
    } else if (fault == QLatin1String("changed")) {
        // The approver reads the request again.
        FrmZelvano->Refresh();
        select(kCase);
    } else if (fault == QLatin1String("lock")) {
        QSqlQuery q(m_locker->db());
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        q.finish();
        m_locker.reset();
    }
}

// A lookup of the calculated fields fails (a column of the employee master
// renamed under the running form) while the grid shows a screen of rows and
// is scrolled: the cells stay empty, no dialog opens inside painting, and one
// message comes, after the paint. Once the column is back the next move
// shows the values again. The list with its lookups cannot be read then, so
// the requests are read without them and each row looks its values up.
void tst_DatabaseFailures::lookupFailureToldOnce()
{
    for (int i = 0; i < 60; ++i) {
        const int caseNumber = 5000 + i;
        sql(QStringLiteral("INSERT INTO NM_TERET (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_EMPR, RMT_TIPO, EST_SOLI,"
                           " COD_EMPL, NRO_CONT, FEC_INIC) SELECT ACT_USUA, ACT_HORA, ACT_ESTA, %1, COD_EMPR,"
                           " RMT_TIPO, EST_SOLI, COD_EMPL, NRO_CONT, FEC_INIC FROM NM_TERET WHERE CAS_CONT = 1001")
                .arg(caseNumber));
        sql(QStringLiteral("INSERT INTO WF_NHTAR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, RMT_CONT, PAD_CONT,"
                           " COD_FLUJ, COD_PROC, COD_RESP, COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA) SELECT ACT_USUA,"
                           " ACT_HORA, ACT_ESTA, COD_EMPR, %1, RMT_CONT, PAD_CONT, COD_FLUJ, COD_PROC, COD_RESP,"
                           " COD_EMPL, NRO_CONT, FEC_REGI, COD_ESTA FROM WF_NHTAR WHERE CAS_CONT = 1001 AND RMT_CONT = 1")
                .arg(caseNumber));
    }
    openModule();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    sql(QStringLiteral("ALTER TABLE BI_EMPLE RENAME COLUMN COD_INTE TO COD_INTX"));

    // The list is read again, so no row keeps a calculation from before.
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    requests->Close();
    requests->Open();
    FrmZelvano->ShowGrid(true);
    TVelborDBgrid *grid = FrmZelvano->DBGFrm;
    grid->viewport()->repaint();
    QVERIFY2(m_errors.isEmpty(), "a message was shown while painting");
    QTest::qWait(0);
    QCoreApplication::processEvents();
    // More than a screen further down, a few rows at a time.
    QScrollBar *bar = grid->verticalScrollBar();
    QVERIFY2(bar->maximum() >= 30, qPrintable(QString::number(bar->maximum())));
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 10);
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QLatin1String("DtsPBiEmple")), qPrintable(m_errors.first()));
    QVERIFY(m_dialogs.isEmpty());

    int nameColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->Columns()[c].FieldName == QLatin1String("DtfNomEmpl"))
            nameColumn = c;
    QVERIFY(nameColumn >= 0);
    const int shown = grid->rowAt(grid->viewport()->height() / 2);
    QVERIFY(shown >= 30);
    QCOMPARE(grid->model()->index(shown, nameColumn).data().toString(), QString());
    QCOMPARE(DtmZelvano->QryNmTeretDtfNomEmpl->AsString(), QString());

    sql(QStringLiteral("ALTER TABLE BI_EMPLE RENAME COLUMN COD_INTX TO COD_INTE"));
    requests->Next();
    requests->Prior();
    QCoreApplication::processEvents();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(!DtmZelvano->QryNmTeretDtfNomEmpl->AsString().trimmed().isEmpty());
    QVERIFY(!DtmZelvano->QryNmTeretDtfCodInte->AsString().isEmpty());
    // The rows on screen fill in at the next paint.
    grid->viewport()->repaint();
    QVERIFY(!grid->model()->index(shown, nameColumn).data().toString().trimmed().isEmpty());
}

void tst_DatabaseFailures::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("action");       // "create", "move", "reject" or "approve"
    QTest::addColumn<QString>("message");      // what the one message shown starts with; "": none
    QTest::addColumn<QString>("maillog");      // what the mail log says; "": no decision ran
    QTest::addColumn<QString>("mentions");     // and what it says further on
    QTest::addColumn<bool>("reasonStored");    // MOT_RECH in the database afterwards

    const bool pg = onPostgres();
    const auto row = [](const char *name, const char *fault, const char *action, const char *message,
                        const char *maillog, bool reasonStored, const char *mentions = "") {
        QTest::newRow(name) << QString::fromLatin1(fault) << QString::fromLatin1(action) << QString::fromUtf8(message)
                            << QString::fromUtf8(maillog) << QString::fromUtf8(mentions) << reasonStored;
    };
    // Opening the form: the failure is shown and the form stays, empty.
    if (pg)
        row("create, server gone", "crash", "create", "No se pudo abrir la base de datos", "", false);
    // Browsing: the move is made, its workflow task cannot be read.
    if (pg)
        row("move, server gone", "crash", "move",
            "Se perdió la conexión con la base de datos zelvano_test@127.0.0.1:", "", false);
    row("move, provider query refused", "workflow-column", "move",
        "Error en la consulta del proveedor DtsPWfNhtar", "", false);
    // Deciding: the failure goes to the mail log, nothing of the decision is
    // kept, and the document stays to decide again, never filed.
    if (pg) {
        row("approve, server gone mid-decision", "crash-before-task", "approve", "",
            "Error Procesando (A): Se perdió la conexión con la base de datos", false, "no se guardó nada");
        row("reject, server gone", "crash", "reject", "",
            "Error Procesando (R): Se perdió la conexión con la base de datos", false, "no se pudo restablecer");
        row("reject, server gone mid-decision", "crash-before-task", "reject", "",
            "Error Procesando (R): Se perdió la conexión con la base de datos", true, "no se guardó nada");
        // Its outcome unknown to the module, which says so; here the server
        // died before the commit arrived, so nothing was kept.
        row("reject, server gone at the commit", "crash-at-commit", "reject", "",
            "Error Procesando (R): Se perdió la conexión con la base de datos", true, "no se sabe si quedó guardada");
    }
    row("reject, workflow insert refused", "workflow-insert", "reject", "",
        "Error Procesando (R): Error al insertar en WF_NHTAR. \r", true);
    row("approve, request changed by another session", "changed", "approve", "",
        "Error Procesando (A): El registro fue modificado o eliminado por otro usuario.", false);
    row("reject, request changed by another session", "changed", "reject", "",
        "Error Procesando (R): El registro fue modificado o eliminado por otro usuario.", false);
    if (!pg)
        row("reject, database locked by another writer", "lock", "reject", "",
            "Error Procesando (R): La base de datos", false, "está bloqueada por otro usuario");
}

void tst_DatabaseFailures::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(QString, maillog);
    QFETCH(QString, mentions);
    QFETCH(bool, reasonStored);
    const QString reason = QStringLiteral("El recibo de matrícula no es legible.");
    const QString tasks = QStringLiteral("SELECT COUNT(*) FROM WF_NHTAR WHERE CAS_CONT = %1").arg(kCase);
    const QString state = QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE CAS_CONT = %1").arg(kCase);
    const QString storedReason = QStringLiteral("SELECT COUNT(*) FROM NM_TERET WHERE CAS_CONT = %1 AND MOT_RECH IS NOT NULL").arg(kCase);
    const int tasksBefore = value(tasks).toInt();

    if (action == QLatin1String("create")) {
        makeFault(fault);
        openModule();
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().startsWith(message), qPrintable(m_errors.first()));
        QVERIFY2(m_errors.first().contains(QLatin1String("\nDetalle: ")), qPrintable(m_errors.first()));
        QVERIFY(!m_errors.first().contains(Globals().gStParPas));
        QVERIFY(FrmZelvano && FrmZelvano->isVisible());
        QVERIFY(!DtmZelvano->QryNmTeret->Active());
        QVERIFY(!FrmZelvano->BitBtnAprobar->isEnabled() && !FrmZelvano->BitBtnRechazar->isEnabled());
        QVERIFY(!FrmZelvano->VNvgdrFrm->Button(nbNext)->isEnabled());
        removeFault(fault);
        QCOMPARE(value(state).toString(), QStringLiteral("P"));
        return;
    }

    openModule();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    if (action == QLatin1String("move")) {
        SClientDataSet *requests = DtmZelvano->QryNmTeret;
        requests->First();
        QVERIFY(!FrmZelvano->VNvgdrFrm->Button(nbPrior)->isEnabled());
        makeFault(fault);
        FrmZelvano->VNvgdrFrm->Button(nbNext)->click();
        QCoreApplication::processEvents();
        // The move happened; navigator, grid and buttons show the request
        // it moved to.
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().startsWith(message), qPrintable(m_errors.first()));
        QVERIFY(Globals().gStParPas.isEmpty() || !m_errors.first().contains(Globals().gStParPas));
        QCOMPARE(requests->RecNo(), 2);
        QVERIFY(FrmZelvano->VNvgdrFrm->Button(nbPrior)->isEnabled());
        QCOMPARE(FrmZelvano->DBGFrm->currentIndex().row(), 1);
        const bool pending = DtmZelvano->QryNmTeretEST_SOLI->AsString() == QLatin1String("P");
        QCOMPARE(FrmZelvano->BitBtnRechazar->isEnabled(), pending);
        // Gone the fault, the next move works as if nothing had happened.
        removeFault(fault);
        m_errors.clear();
        FrmZelvano->VNvgdrFrm->Button(nbPrior)->click();
        QCoreApplication::processEvents();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        QCOMPARE(requests->RecNo(), 1);
        QVERIFY(!FrmZelvano->VNvgdrFrm->Button(nbPrior)->isEnabled());
        QCOMPARE(FrmZelvano->DBGFrm->currentIndex().row(), 0);
        QVERIFY(!DtmZelvano->QryWfNhtar->IsEmpty());
        QVERIFY(!DtmZelvano->QryNmTeretDtfNomEmpl->AsString().trimmed().isEmpty());
        QCOMPARE(value(tasks).toInt(), tasksBefore);
        return;
    }

    const bool approval = action == QLatin1String("approve");
    const QString decided = approval ? QStringLiteral("A") : QStringLiteral("R");
    select(kCase);
    viewDocument();
    makeFault(fault);
    if (approval)
        approve();
    else
        reject(reason);
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY2(mailLog().startsWith(maillog), qPrintable(mailLog()));
    QVERIFY2(mailLog().contains(mentions), qPrintable(mailLog()));
    QVERIFY2(Globals().gStParPas.isEmpty() || !mailLog().contains(Globals().gStParPas), "the password in the log");
    // The form shows the request as the database holds it: still pending.
    QCOMPARE(DtmZelvano->QryNmTeretEST_SOLI->AsString(), QStringLiteral("P"));
    QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled() && FrmZelvano->BitBtnRechazar->isEnabled());
    QVERIFY(QFile::exists(localDocument()));
    QVERIFY(QFile::exists(routeDocument()));
    QVERIFY(!QFile::exists(filedDocument()));
    removeFault(fault);
    QCOMPARE(value(state).toString(), QStringLiteral("P"));
    QCOMPARE(value(tasks).toInt(), tasksBefore);
    QCOMPARE(value(storedReason).toInt(), reasonStored ? 1 : 0);

    // Decided again once the fault is gone: recorded, an approval's document
    // filed, and the document goes. The reason is typed again, as a request
    // read again shows none.
    if (approval)
        approve();
    else
        reject(reason);
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    // The notice is the mail service's business (no SMTP server here).
    QVERIFY2(mailLog().contains(QStringLiteral("Enviando Correo (%1)").arg(decided)), qPrintable(mailLog()));
    QCOMPARE(value(state).toString(), decided);
    QCOMPARE(value(tasks).toInt(), tasksBefore + 1);
    QCOMPARE(value(storedReason).toInt(), approval ? 0 : 1);
    QCOMPARE(DtmZelvano->QryNmTeretEST_SOLI->AsString(), decided);
    QVERIFY(!QFile::exists(localDocument()));
    QVERIFY(!QFile::exists(routeDocument()));
    QCOMPARE(QFile::exists(filedDocument()), approval);
}

// An approval whose server goes away after its withdrawal row and request
// update were sent: nothing of it is kept, and once the server is back the
// same approval is recorded whole, without restarting anything.
void tst_DatabaseFailures::approvalLostMidwayLeavesNothing()
{
    if (!onPostgres())
        QSKIP("the server going away is a PostgreSQL fault");
    openModule();
    select(kCase);
    makeFault(QStringLiteral("crash-before-task"));
    try {
        DtmZelvano->Procesar(QStringLiteral("A"));
        QFAIL("the approval was reported as recorded");
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.startsWith(QStringLiteral("Se perdió la conexión con la base de datos")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("no se guardó nada")), qPrintable(text));
        QVERIFY2(!text.contains(Globals().gStParPas), "the password in the message");
    }
    QCOMPARE(DtmZelvano->QryNmTeretEST_SOLI->AsString(), QStringLiteral("P"));
    removeFault(QStringLiteral("crash"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM NM_RETCE WHERE CAS_CONT = %1").arg(kCase)).toInt(), 0);
    QCOMPARE(value(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE CAS_CONT = %1").arg(kCase)).toString(),
             QStringLiteral("P"));
    const int tasks = value(QStringLiteral("SELECT COUNT(*) FROM WF_NHTAR WHERE CAS_CONT = %1").arg(kCase)).toInt();

    DtmZelvano->Procesar(QStringLiteral("A"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM NM_RETCE WHERE CAS_CONT = %1").arg(kCase)).toInt(), 1);
    QCOMPARE(value(QStringLiteral("SELECT EST_SOLI FROM NM_TERET WHERE CAS_CONT = %1").arg(kCase)).toString(),
             QStringLiteral("A"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM WF_NHTAR WHERE CAS_CONT = %1").arg(kCase)).toInt(), tasks + 1);
}

// The server's connection is reopened when a call finds it lost, once per
// call, and never for any other failure: the database session (its backend
// process) tells which connection answered.
void tst_DatabaseFailures::reopensOnlyWhenLost()
{
    if (!onPostgres())
        QSKIP("the server going away is a PostgreSQL fault");
    const std::unique_ptr<SDCOMConnection> connection = m_fixture.connect();
    const auto session = [&] {
        return m_fixture.row(*connection, QStringLiteral("SELECT pg_backend_pid() AS PID")).value(QStringLiteral("PID")).toInt();
    };
    const auto failure = [&](const QString &query) {
        try {
            m_fixture.rows(*connection, query);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    const int first = session();
    QVERIFY(first > 0);

    const QString refused = failure(QStringLiteral("SELECT X FROM NO_EXISTE"));
    QVERIFY2(refused.startsWith(QStringLiteral("Error en la consulta del proveedor DtsPTemporal")), qPrintable(refused));
    QCOMPARE(session(), first);

    // Gone while asked: told, and the next call after its return works.
    ControlPostgresFault("crash");
    m_crashed = true;
    const QString lost = failure(QStringLiteral("SELECT pg_backend_pid() AS PID"));
    QVERIFY2(lost.startsWith(QStringLiteral("Se perdió la conexión con la base de datos zelvano_test@127.0.0.1:")), qPrintable(lost));
    QVERIFY2(lost.contains(QStringLiteral("\nDetalle: ")), qPrintable(lost));
    QVERIFY(!lost.contains(Globals().gStParPas));
    ControlPostgresFault("resume");
    m_crashed = false;
    const int second = session();
    QVERIFY(second > 0 && second != first);

    // Gone and back between two calls: the next call simply works.
    ControlPostgresFault("crash");
    ControlPostgresFault("resume");
    const int third = session();
    QVERIFY(third > 0 && third != second);
}

// A list read a packet at a time from a cursor on the server, which goes
// away before the last packet: the rows left went with it, and the approver
// is told so, while the server is away and once it is back; the list opened
// again reads every row.
void tst_DatabaseFailures::listLostWithItsCursor()
{
    if (!onPostgres())
        QSKIP("the server going away is a PostgreSQL fault");
    const std::unique_ptr<SDCOMConnection> connection = m_fixture.connect();
    SClientDataSet list;
    list.setRemoteServer(connection.get());
    list.setProviderName(QStringLiteral("DtsPNmTeret"));
    list.setPacketRecords(3);
    list.setCommandText(QStringLiteral("SELECT CAS_CONT FROM NM_TERET WHERE COD_EMPR = 1 ORDER BY CAS_CONT"));
    list.Open();
    QCOMPARE(list.FetchedCount(), 3);
    const auto failure = [&list] {
        try {
            list.Last();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };

    ControlPostgresFault("crash");
    m_crashed = true;
    QString lost = failure();
    QVERIFY2(lost.startsWith(QStringLiteral("Se perdió la conexión con la base de datos zelvano_test@127.0.0.1:")), qPrintable(lost));
    QVERIFY2(lost.contains(QStringLiteral("no se pudo restablecer")), qPrintable(lost));
    QVERIFY(!lost.contains(Globals().gStParPas));
    ControlPostgresFault("resume");
    m_crashed = false;
    lost = failure();
    QVERIFY2(lost.startsWith(QStringLiteral("Se perdió la conexión con la base de datos")), qPrintable(lost));
    QVERIFY2(lost.contains(QStringLiteral("vuelva a consultarlos")), qPrintable(lost));
    QCOMPARE(list.FetchedCount(), 3);

    list.Close();
    list.Open();
    list.Last();
    QCOMPARE(list.RecordCount(), value(QStringLiteral("SELECT COUNT(*) FROM NM_TERET WHERE COD_EMPR = 1")).toInt());
    QCOMPARE(list.Fields().at(0)->AsInteger(),
             value(QStringLiteral("SELECT MAX(CAS_CONT) FROM NM_TERET WHERE COD_EMPR = 1")).toInt());
}

QTEST_MAIN(tst_DatabaseFailures)
#include "tst_DatabaseFailures.moc"
