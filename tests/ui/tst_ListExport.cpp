// The approval form's list exported ("Registro" > "Exportar...") against the
// real application server, on SQLite or, with ZELVANO_DATA_DATABASE=postgres,
// on the run's PostgreSQL server, over the demo data and generated requests
// (ZELVANO_EXPORT_REQUESTS of them, 3,000 unless told):
// - the CSV, as Python's csv module reads it, equals row for row the rows
//   this test selects with its own SQL, with the list's filter and order;
// - the PDF's text, as Qt PDF reads it, holds the heading and the first and
//   last rows;
// - a cancel half-way, through the progress window's own button, leaves
//   nothing under the name, and a file that stood there as it was;
// - a folder that cannot be written, a disk that fills, or the database
//   server going away half-way (the fault cluster, ZELVANO_PG_CONTROL), is
//   told in the system's words and loses nothing;
// - the list on screen stays as it was: its current request and its rows.

#include "DZelvano.h"
#include "PostgresFaultControl.h"
#include "Dialogs.h"
#include "HostGlobals.h"
#include "ModuleDrive.h"
#include "MountedFolder.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TApplication.h"
#include "TBulkGenerator.h"
#include "TZelvanoDatabase.h"
#include "TDatabaseLocation.h"
#include "TField.h"
#include "TFrmInfoP50.h"
#include "TVSDBQbe.h"
#include "TVelborDBgrid.h"
#include "UZelvano.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

namespace {

using TRows = QList<QStringList>;

// The grid's columns as the list shows them, and the columns of this test's
// own statement they come from.
const QStringList kTitles{
    QStringLiteral("Caso"), QStringLiteral("Responsable"), QStringLiteral("Nombre Responsable"),
    QStringLiteral("Apellido Responsable"), QStringLiteral("Identificación"), QStringLiteral("Nombre Empleado"),
    QStringLiteral("Empresa"), QStringLiteral("Estado Solicitud"), QStringLiteral("Contrato"), QStringLiteral("Entidad"),
    QStringLiteral("Tipo Retiro"), QStringLiteral("Fecha Documento"), QStringLiteral("Fecha Legalización"),
    QStringLiteral("Código Retiro"), QStringLiteral("Fecha Vencimiento"), QStringLiteral("Valor Monto"),
    QStringLiteral("Nombre Beneficiario"), QStringLiteral("Identificación Beneficiario"),
    QStringLiteral("Nombre Funcionario Aprobador"), QStringLiteral("Cargo Funcionario Aprobador"),
    QStringLiteral("Matrícula Inmobiliaria"), QStringLiteral("Centro Atención Local"),
    QStringLiteral("Fecha Escrituración")};

// The requests of company 1 as the list's statement lists them: those with
// a first workflow task whose responsible has an employee row.
const QString kOwnSelect = QStringLiteral(
    "SELECT A.CAS_CONT, B.COD_RESP, R.NOM_EMPL AS RNOM, R.APE_EMPL AS RAPE, A.COD_EMPL,"
    " E.NOM_EMPL AS ENOM, E.APE_EMPL AS EAPE, A.COD_EMPR, A.EST_SOLI, A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,"
    " A.FEC_DOCU, A.FEC_LEGA, A.COD_RETI, A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA, A.IDE_BEPA, A.NOM_FUNA,"
    " A.CAR_FUNA, A.DIR_INMU, A.ATE_LOCA, A.FEC_ESCR"
    " FROM NM_TERET A"
    " JOIN WF_NHTAR B ON B.COD_EMPR = A.COD_EMPR AND B.CAS_CONT = A.CAS_CONT AND B.RMT_CONT = 1"
    " JOIN BI_EMPLE R ON R.COD_EMPR = B.COD_EMPR AND R.COD_EMPL = B.COD_RESP"
    " LEFT JOIN BI_EMPLE E ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = A.COD_EMPL"
    " WHERE A.COD_EMPR = 1 %1 ORDER BY %2");

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QString number(const QVariant &value)
{
    return value.isNull() ? QString() : QString::number(qint64(std::llround(value.toDouble())));
}

// ISO 8601, the date alone at midnight.
QString isoDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QDateTime when = value.toDateTime();
    return when.time() == QTime(0, 0) ? when.toString(QStringLiteral("yyyy-MM-dd"))
                                      : when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// What a spreadsheet must not take for a formula.
QString guarded(const QString &value)
{
    static const QRegularExpression formula(QStringLiteral("^[=+\\-@\\t\\r]"));
    return formula.match(value).hasMatch() ? u'\'' + value : value;
}

// One row of the own statement as the CSV must hold it, the money left out
// (it is compared as a number, valueOfMoney).
QStringList expectedRow(const QVariantMap &r)
{
    const auto t = [&r](const char *column) { return guarded(text(r.value(QLatin1String(column)))); };
    const QString applicant = r.value(QStringLiteral("COD_EMPL")).isNull()
        ? QString()
        : text(r.value(QStringLiteral("ENOM"))) + u' ' + text(r.value(QStringLiteral("EAPE")));
    return {number(r.value(QStringLiteral("CAS_CONT"))),
            QStringLiteral(" %1").arg(number(r.value(QStringLiteral("COD_RESP"))), 3, u'0'),
            t("RNOM"), t("RAPE"), number(r.value(QStringLiteral("COD_EMPL"))), guarded(applicant),
            number(r.value(QStringLiteral("COD_EMPR"))), t("EST_SOLI"), t("NRO_CONT"),
            number(r.value(QStringLiteral("COD_ENTI"))), t("TIP_RETI"), isoDate(r.value(QStringLiteral("FEC_DOCU"))),
            isoDate(r.value(QStringLiteral("FEC_LEGA"))), t("COD_RETI"), isoDate(r.value(QStringLiteral("FEC_VENC"))),
            QString(), t("NOM_BEPA"), t("IDE_BEPA"), t("NOM_FUNA"), t("CAR_FUNA"), t("DIR_INMU"), t("ATE_LOCA"),
            isoDate(r.value(QStringLiteral("FEC_ESCR")))};
}

constexpr int kMoney = 15;

// "$15.000.000,50" as a number; NaN when it is not money.
double valueOfMoney(QString shown)
{
    shown.remove(u'$').remove(u'.').remove(u' ').remove(QChar(0xA0)).replace(u',', u'.');
    bool ok = false;
    const double value = shown.toDouble(&ok);
    return ok ? value : std::nan("");
}

// The CSV as Python's csv module reads it (RFC 4180, the byte order mark
// taken away by the utf-8-sig codec).
TRows readCsv(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n"),
                  path});
    if (!python.waitForFinished(300000) || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    TRows rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// Runs then in the export's progress window, once it tells that at least
// half of total rows are written.
void whenHalfWritten(QTimer &watcher, QObject *form, int total, const std::function<void(TFrmInfoP50 &)> &then)
{
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, form, [&watcher, form, total, then] {
        auto *progress = form->findChild<TFrmInfoP50 *>();
        if (!progress || !progress->isVisible())
            return;
        const QRegularExpressionMatch written =
            QRegularExpression(QStringLiteral(": ([0-9.]+) registros escritos")).match(progress->Mensaje());
        if (written.hasMatch() && written.captured(1).remove(u'.').toInt() * 2 >= total) {
            watcher.stop();
            then(*progress);
        }
    });
    watcher.start();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ListExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void csvEqualsTheRowsSelected_data();
    void csvEqualsTheRowsSelected();
    void pdfHoldsHeadingAndRows();
    void cancelHalfWayLeavesNothing_data();
    void cancelHalfWayLeavesNothing();
    void folderFaultsLoseNothing_data();
    void folderFaultsLoseNothing();
    void refusesOtherFormats();
    void followsTheGridsColumns();
    void serverGoneHalfWay();

private:
    QList<QVariantMap> ownRows(const QString &condition, const QString &order);
    void applyList(const QStringList &criteria, const QString &orderField, bool descending);
    QString exportPath(const QString &name) const { return m_files.filePath(name); }

    QTemporaryDir m_drive;
    QTemporaryDir m_files;
    ServerFixture m_database;
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<SDCOMConnection> m_reader;
    TDtmZelvano *m_dataModule = nullptr;
    TFrmZelvano *m_form = nullptr;
    QStringList m_errors;
    int m_requests = 0;
};

void tst_ListExport::initTestCase()
{
    QVERIFY(m_drive.isValid() && m_files.isValid() && prepareModuleDrive(m_drive.path()));
    SetDialogResponder([](const TDialogRequest &) { return int(mrOk); });
    Globals().gStParHpv.clear();

    m_database.reset();
    m_requests = qEnvironmentVariableIsSet("ZELVANO_EXPORT_REQUESTS")
                     ? qEnvironmentVariableIntValue("ZELVANO_EXPORT_REQUESTS")
                     : 3000;
    const int first = TBulkGenerator::generate(TDatabaseLocation::fromParams(HostConnectionParams()), m_requests);
    // As zelvano-dbinit after its load (and autovacuum within a minute):
    // without statistics PostgreSQL joins the list's lookups row by row.
    TZelvanoDatabase::analyze(HostConnectionParams());
    m_reader = m_database.connect();
    // Texts that CSV must quote, and ones a spreadsheet would run as formulas.
    const QStringList awkward{QStringLiteral("Pérez, Hijos y Cía."), QStringLiteral("Dijo \"ya\""),
                              QStringLiteral("dos\r\nlíneas"), QStringLiteral("=HYPERLINK(\"http://x\")"),
                              QStringLiteral("-2+3"), QStringLiteral("@SUM(1)")};
    for (int i = 0; i < awkward.size(); ++i)
        m_database.exec(*m_reader, QStringLiteral("UPDATE NM_TERET SET NOM_BEPA = :P1 WHERE COD_EMPR = 1 AND CAS_CONT = :P2"),
                        {awkward[i], first + 3 * i});

    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { m_errors << message; };
    m_application->CreateForm(m_dataModule);
    m_application->CreateForm(m_form, *m_dataModule);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void tst_ListExport::cleanupTestCase()
{
    m_application.reset();
    SetDialogResponder({});
}

void tst_ListExport::init()
{
    m_errors.clear();
    applyList({}, QString(), false);
}

QList<QVariantMap> tst_ListExport::ownRows(const QString &condition, const QString &order)
{
    return m_database.rows(*m_reader, kOwnSelect.arg(condition, order));
}

void tst_ListExport::applyList(const QStringList &criteria, const QString &orderField, bool descending)
{
    for (const QString &field : m_form->DBQbe1->Criteria().keys())
        m_form->DBQbe1->SetCriterion(field, QString());
    for (const QString &criterion : criteria)
        m_form->DBQbe1->SetCriterion(criterion.section(u'=', 0, 0), criterion.section(u'=', 1));
    m_form->DBQbe1->Apply();
    m_form->SetOrder(orderField, descending);
}

void tst_ListExport::csvEqualsTheRowsSelected_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<QString>("orderField");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("order");

    const QString key = QStringLiteral("A.COD_EMPR, A.CAS_CONT, A.RMT_TIPO");
    QTest::newRow("every request, newest case first")
        << QStringList() << QStringLiteral("CAS_CONT") << true << QString() << QStringLiteral("A.CAS_CONT DESC, A.COD_EMPR, A.RMT_TIPO");
    QTest::newRow("pending, by contract")
        << QStringList{QStringLiteral("EST_SOLI=P")} << QStringLiteral("NRO_CONT") << false
        << QStringLiteral("AND A.EST_SOLI = 'P'") << QStringLiteral("A.NRO_CONT, ") + key;
    QTest::newRow("one responsible's, largest amount first")
        << QStringList{QStringLiteral("COD_RESP=70001003")} << QStringLiteral("VAL_MONT") << true
        << QStringLiteral("AND B.COD_RESP = 70001003") << QStringLiteral("A.VAL_MONT DESC, ") + key;
    QTest::newRow("rejected partial withdrawals, by beneficiary")
        << QStringList{QStringLiteral("EST_SOLI=R"), QStringLiteral("TIP_RETI=P")} << QStringLiteral("NOM_BEPA") << false
        << QStringLiteral("AND A.EST_SOLI = 'R' AND A.TIP_RETI = 'P'") << QStringLiteral("A.NOM_BEPA, ") + key;
    QTest::newRow("partial withdrawals, newest case first")
        << QStringList{QStringLiteral("TIP_RETI=P")} << QStringLiteral("CAS_CONT") << true
        << QStringLiteral("AND A.TIP_RETI = 'P'") << QStringLiteral("A.CAS_CONT DESC, A.COD_EMPR, A.RMT_TIPO");
    QTest::newRow("by document date")
        << QStringList() << QStringLiteral("FEC_DOCU") << false << QString() << QStringLiteral("A.FEC_DOCU, ") + key;
}

void tst_ListExport::csvEqualsTheRowsSelected()
{
    QFETCH(QStringList, criteria);
    QFETCH(QString, orderField);
    QFETCH(bool, descending);
    QFETCH(QString, condition);
    QFETCH(QString, order);

    applyList(criteria, orderField, descending);
    const QString path = exportPath(QStringLiteral("lista.csv"));
    const std::optional<int> written = m_form->ExportList(path);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

    const QList<QVariantMap> selected = ownRows(condition, order);
    QVERIFY(!selected.isEmpty());
    QCOMPARE(written, std::optional<int>(int(selected.size())));
    const QByteArray bytes = contents(path);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // A line end is CR LF also inside a quoted field.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    const TRows rows = readCsv(path);
    QCOMPARE(rows.size(), selected.size() + 1);
    QCOMPARE(rows.first(), kTitles);
    for (int i = 0; i < selected.size(); ++i) {
        QStringList row = rows[i + 1];
        QCOMPARE(row.size(), kTitles.size());
        const double money = selected[i].value(QStringLiteral("VAL_MONT")).toDouble();
        QVERIFY2(std::fabs(valueOfMoney(row[kMoney]) - money) < 0.005,
                 qPrintable(QStringLiteral("row %1: %2 for %3").arg(i + 1).arg(row[kMoney]).arg(money)));
        row[kMoney].clear();
        if (row != expectedRow(selected[i]))
            QFAIL(qPrintable(QStringLiteral("row %1:\n  exported %2\n  selected %3")
                                 .arg(i + 1)
                                 .arg(row.join(u'|'), expectedRow(selected[i]).join(u'|'))));
    }
}

void tst_ListExport::pdfHoldsHeadingAndRows()
{
    applyList({QStringLiteral("EST_SOLI=P")}, QStringLiteral("CAS_CONT"), true);
    const QString path = exportPath(QStringLiteral("lista.pdf"));
    const std::optional<int> written = m_form->ExportList(path);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    const QList<QVariantMap> selected =
        ownRows(QStringLiteral("AND A.EST_SOLI = 'P'"), QStringLiteral("A.CAS_CONT DESC"));
    QCOMPARE(written, std::optional<int>(int(selected.size())));

    QPdfDocument document;
    QCOMPARE(document.load(path), QPdfDocument::Error::None);
    QVERIFY(document.pageCount() > 1);
    const QString first = document.getAllText(0).text();
    const QString last = document.getAllText(document.pageCount() - 1).text();
    for (const QString &heading : {QStringLiteral("Aprobación Retiro Cesantías Fondo"), QStringLiteral("Empresa 1"),
                                   QStringLiteral("Filtro: Estado Solicitud = P"),
                                   QStringLiteral("Orden: Caso, descendente"), QStringLiteral("por AGOMEZ")})
        QVERIFY2(first.contains(heading), qPrintable(heading + QStringLiteral(" not in:\n") + first.left(600)));
    // Every page repeats the titles and numbers itself.
    QVERIFY(last.contains(QStringLiteral("Caso")));
    QVERIFY(last.contains(QStringLiteral("Página %1").arg(document.pageCount())));
    // A row's line: its case and its responsible, in columns wide enough
    // for them whole.
    const auto shows = [](const QString &page, const QVariantMap &row) {
        return page.contains(QRegularExpression(QStringLiteral("(^|\\s)%1\\s+%2\\s")
                                                    .arg(number(row.value(QStringLiteral("CAS_CONT"))),
                                                         number(row.value(QStringLiteral("COD_RESP"))))));
    };
    QVERIFY2(shows(first, selected.first()), qPrintable(first.left(1500)));
    QVERIFY2(shows(last, selected.last()), qPrintable(last.right(1500)));
}

void tst_ListExport::cancelHalfWayLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("no file under the name") << QByteArray();
    QTest::newRow("an earlier export under the name") << QByteArray("Caso\r\n1001\r\n");
}

// The progress window's own button, clicked once the window tells that
// half of the list is written; the export then stops at its next packet.
void tst_ListExport::cancelHalfWayLeavesNothing()
{
    QFETCH(QByteArray, before);
    for (const QString &name : {QStringLiteral("cancelada.csv"), QStringLiteral("cancelada.pdf")}) {
        const QString path = exportPath(name);
        QFile::remove(path);
        if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        const int total = int(ownRows(QString(), QStringLiteral("A.CAS_CONT")).size());
        int seen = 0;
        bool clicked = false;
        QTimer watcher;
        whenHalfWritten(watcher, m_form, total, [&](TFrmInfoP50 &progress) {
            seen = QRegularExpression(QStringLiteral(": ([0-9.]+) registros"))
                       .match(progress.Mensaje()).captured(1).remove(u'.').toInt();
            auto *cancel = progress.findChild<QPushButton *>(QStringLiteral("BtnCancelar"));
            QVERIFY(cancel && cancel->isVisible());
            clicked = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        const std::optional<int> written = m_form->ExportList(path);
        watcher.stop();
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
        QVERIFY(clicked);
        QVERIFY(seen < total);
        QCOMPARE(written, std::nullopt);
        QCOMPARE(QFile::exists(path), !before.isEmpty());
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                 QStringList());
    }
}

void tst_ListExport::folderFaultsLoseNothing_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only folder") << false << QStringLiteral("No se pudo crear el archivo %1: la unidad es de solo lectura.");
    QTest::newRow("disk filling up") << true << QStringLiteral("No se pudo escribir el archivo %1: el disco está lleno.");
}

void tst_ListExport::folderFaultsLoseNothing()
{
    QFETCH(bool, full);
    QFETCH(QString, cause);
    const QString folder = exportPath(QStringLiteral("montada"));
    QVERIFY(QDir().mkpath(folder));
    QString whyNot;
    const auto mounted = MountedFolder::Mount(folder, full ? MountedFolder::Kind::Writable : MountedFolder::Kind::ReadOnly,
                                              whyNot);
    if (!mounted)
        QSKIP(qPrintable(whyNot));
    const QString path = folder + QStringLiteral("/lista.csv");
    const QByteArray before("Caso\r\n1001\r\n");
    if (full) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        mounted->Fill();
    }
    try {
        m_form->ExportList(path);
        QFAIL("the export did not fail");
    } catch (const EInOutError &e) {
        QCOMPARE(e.Message(), cause.arg(path));
    }
    QCOMPARE(contents(path), full ? before : QByteArray());
    // Nothing but what stood there before (and the mount's filler).
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral("relleno"));
    QCOMPARE(left, full ? QStringList{QStringLiteral("lista.csv")} : QStringList());
    // The list on screen goes on as it was.
    QVERIFY(m_dataModule->QryNmTeret->Active());
}

void tst_ListExport::refusesOtherFormats()
{
    SClientDataSet *list = m_dataModule->QryNmTeret;
    list->setRecNo(3);
    const int fetched = list->FetchedCount();
    const int current = m_dataModule->QryNmTeretCAS_CONT->AsInteger();
    const QString path = exportPath(QStringLiteral("lista.xlsx"));
    try {
        m_form->ExportList(path);
        QFAIL("an .xlsx was written");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No se puede exportar a %1: el nombre del archivo debe terminar en .csv o .pdf.").arg(path));
    }
    QVERIFY(!QFile::exists(path));
    // An export leaves the list on screen where it was, with what it had fetched.
    QVERIFY(m_form->ExportList(exportPath(QStringLiteral("entera.csv"))));
    QCOMPARE(list->RecNo(), 3);
    QCOMPARE(list->FetchedCount(), fetched);
    QCOMPARE(m_dataModule->QryNmTeretCAS_CONT->AsInteger(), current);
}

// A column the grid hides is left out, one the user moved is where the grid shows it.
void tst_ListExport::followsTheGridsColumns()
{
    QHeaderView *header = m_form->DBGFrm->horizontalHeader();
    const int company = int(kTitles.indexOf(QStringLiteral("Empresa")));
    m_form->DBGFrm->setColumnHidden(company, true);
    header->moveSection(header->visualIndex(kMoney), 0);
    const auto restore = qScopeGuard([&] {
        m_form->DBGFrm->setColumnHidden(company, false);
        header->moveSection(header->visualIndex(kMoney), kMoney);
    });
    const QString path = exportPath(QStringLiteral("columnas.csv"));
    QVERIFY(m_form->ExportList(path));
    QStringList titles = kTitles;
    titles.removeAt(company);
    titles.move(int(titles.indexOf(QStringLiteral("Valor Monto"))), 0);
    const TRows rows = readCsv(path);
    QVERIFY(rows.size() > 1);
    QCOMPARE(rows.first(), titles);
    QVERIFY(!std::isnan(valueOfMoney(rows[1][0])));
}

// On the fault cluster: its server crashes once half of the list is
// written; the export fails with the connection's loss, leaves the file that
// stood under the name as it was, and runs whole once the server is back.
void tst_ListExport::serverGoneHalfWay()
{
    if (!qEnvironmentVariableIsSet("ZELVANO_PG_CONTROL"))
        QSKIP("the server going away is the fault cluster's (ZELVANO_PG_CONTROL)");
    const QString path = exportPath(QStringLiteral("caida.csv"));
    const QByteArray before("Caso\r\n1001\r\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }
    const int total = int(ownRows(QString(), QStringLiteral("A.CAS_CONT")).size());
    bool crashed = false;
    QTimer watcher;
    whenHalfWritten(watcher, m_form, total, [&crashed](TFrmInfoP50 &) {
        ControlPostgresFault("crash");
        crashed = true;
    });
    QString lost;
    try {
        m_form->ExportList(path);
    } catch (const EDatabaseError &e) {
        lost = e.Message();
    }
    ControlPostgresFault("resume");
    QVERIFY(crashed);
    QVERIFY2(lost.startsWith(QStringLiteral("Se perdió la conexión con la base de datos")), qPrintable(lost));
    QVERIFY(!lost.contains(Globals().gStParPas));
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());

    m_errors.clear();
    QCOMPARE(m_form->ExportList(path), std::optional<int>(total));
    QCOMPARE(int(readCsv(path).size()), total + 1);
}

QTEST_MAIN(tst_ListExport)
#include "tst_ListExport.moc"
