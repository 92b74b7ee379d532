// Two request data modules side by side, each with its own approval form on
// a connection of its own to a database of its own (two SQLite files, the
// documents in two folder routes), and the module's global references left
// null: each form decides through the data module it was given, its
// notice goes to that module's outbox, and neither the other module, its
// form nor its database sees any of it.

#include "DZelvano.h"
#include "Dialogs.h"
#include "HostGlobals.h"
#include "ModuleDrive.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TApplication.h"
#include "TDBMemo.h"
#include "TField.h"
#include "TShell.h"
#include "UZelvano.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString kTable = QStringLiteral("VNmRetce");
constexpr int kCase = 1001;

// One approver's module: its database, its document route and the data
// module and form the application owns, built as the load builds them.
struct TSide
{
    explicit TSide(const QString &documentName) : document(documentName) {}

    QString document;   // the name of its request's document
    ServerFixture database;
    QTemporaryDir route;
    std::unique_ptr<SDCOMConnection> reader;
    TDtmZelvano *dataModule = nullptr;
    TFrmZelvano *form = nullptr;

    QVariantMap request()
    {
        return database.row(*reader, QStringLiteral("SELECT EST_SOLI, MOT_RECH FROM NM_TERET"
                                                    " WHERE COD_EMPR = 1 AND CAS_CONT = %1").arg(kCase));
    }
    int count(const QString &table)
    {
        return database.row(*reader, QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE COD_EMPR = 1"
                                                    " AND CAS_CONT = %2").arg(table).arg(kCase))
            .value(QStringLiteral("N")).toInt();
    }
};

} // namespace

class tst_DataModulesSideBySide : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachFormDecidesOnItsOwnModule();

private:
    void build(TSide &side);
    void view(TSide &side);
    void reject(TSide &side, const QString &reason);

    QTemporaryDir m_drive;
    std::unique_ptr<TApplication> m_application;
    TSide m_first{QStringLiteral("primero.pdf")};
    TSide m_second{QStringLiteral("segundo.pdf")};
    QStringList m_errors;
};

void tst_DataModulesSideBySide::initTestCase()
{
    QVERIFY(m_drive.isValid() && prepareModuleDrive(m_drive.path()));
    SetDialogResponder([](const TDialogRequest &request) {
        return int(request.type == TMsgDlgType::mtConfirmation ? mrYes : mrOk);
    });
    TShell::SetRecorder([](const TShellCall &) {});
    Globals().gStParHpv.clear();

    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { m_errors << message; };
    // Each form connects as it is created, to the database prepared last.
    build(m_first);
    build(m_second);
    QVERIFY(!DtmZelvano && !FrmZelvano);
}

void tst_DataModulesSideBySide::cleanupTestCase()
{
    m_application.reset();
    TShell::SetRecorder({});
    SetDialogResponder({});
}

void tst_DataModulesSideBySide::build(TSide &side)
{
    QVERIFY(side.route.isValid());
    side.database.reset();
    // The responsible of the request, in both databases.
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
    side.reader = side.database.connect();
    side.database.exec(*side.reader, QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = NULL, RUT_CONT = :P1"
                                                    " WHERE COD_EMPR = 1"),
                       {side.route.path()});
    m_application->CreateForm(side.dataModule);
    m_application->CreateForm(side.form, *side.dataModule);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    side.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(side.form));
    QVERIFY(side.dataModule->QryNmTeret->Active());
}

// The request's document in the side's route, opened with the document button.
void tst_DataModulesSideBySide::view(TSide &side)
{
    SClientDataSet *requests = side.dataModule->QryNmTeret;
    for (requests->First(); !requests->Eof() && side.dataModule->QryNmTeretCAS_CONT->AsInteger() != kCase;)
        requests->Next();
    QCOMPARE(side.dataModule->QryNmTeretCAS_CONT->AsInteger(), kCase);
    const QString folder = QStringLiteral("%1/1/%2/%3/%4")
                               .arg(side.route.path())
                               .arg(side.dataModule->QryNmTeretCOD_EMPL->AsInteger())
                               .arg(kCase)
                               .arg(kTable);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QLatin1Char('/') + side.document);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0);
    file.close();
    QTest::mouseClick(side.form->SpdBttnDocumentos, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(QFile::exists(m_drive.filePath(QStringLiteral("Integracion/") + side.document)));
}

void tst_DataModulesSideBySide::reject(TSide &side, const QString &reason)
{
    side.form->DBMMotRech->setFocus();
    QTest::keyClicks(side.form->DBMMotRech, reason);
    QVERIFY(side.form->BitBtnRechazar->isEnabled());
    QTest::mouseClick(side.form->BitBtnRechazar, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void tst_DataModulesSideBySide::eachFormDecidesOnItsOwnModule()
{
    view(m_first);
    view(m_second);

    reject(m_first, QStringLiteral("Falta el certificado del fondo"));
    QCOMPARE(m_first.request().value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("R"));
    QCOMPARE(m_first.request().value(QStringLiteral("MOT_RECH")).toString(),
             QStringLiteral("Falta el certificado del fondo"));
    QCOMPARE(m_first.count(QStringLiteral("NM_AVPEN")), 1);
    QVERIFY(!m_first.form->BitBtnRechazar->isEnabled());
    // The other module, its form and its database are as they were.
    QCOMPARE(m_second.request().value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("P"));
    QCOMPARE(m_second.count(QStringLiteral("NM_AVPEN")), 0);
    QCOMPARE(m_second.dataModule->QryNmTeretEST_SOLI->AsString(), QStringLiteral("P"));
    QCOMPARE(m_second.dataModule->QryNmTeretCAS_CONT->AsInteger(), kCase);
    QVERIFY(m_second.form->BitBtnRechazar->isEnabled());
    const int firstTasks = m_first.count(QStringLiteral("WF_NHTAR"));
    const int secondTasks = m_second.count(QStringLiteral("WF_NHTAR"));
    QCOMPARE(firstTasks, secondTasks + 1);

    reject(m_second, QStringLiteral("La escritura no corresponde"));
    QCOMPARE(m_second.request().value(QStringLiteral("EST_SOLI")).toString(), QStringLiteral("R"));
    QCOMPARE(m_second.request().value(QStringLiteral("MOT_RECH")).toString(),
             QStringLiteral("La escritura no corresponde"));
    QCOMPARE(m_second.count(QStringLiteral("NM_AVPEN")), 1);
    QCOMPARE(m_second.count(QStringLiteral("WF_NHTAR")), firstTasks);
    QCOMPARE(m_first.request().value(QStringLiteral("MOT_RECH")).toString(),
             QStringLiteral("Falta el certificado del fondo"));
    QCOMPARE(m_first.count(QStringLiteral("NM_AVPEN")), 1);
    QCOMPARE(m_first.count(QStringLiteral("WF_NHTAR")), firstTasks);
    QCOMPARE(m_first.dataModule->QryNmTeretMOT_RECH->AsString(), QStringLiteral("Falta el certificado del fondo"));
}

QTEST_MAIN(tst_DataModulesSideBySide)
#include "tst_DataModulesSideBySide.moc"
