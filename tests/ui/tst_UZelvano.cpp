// The approval form built on the offscreen display against the real
// application server on a fresh SQLite file with the demo data: its layout,
// states and bindings, the grid's columns, the navigator, the filter, the
// decision buttons following the request's state; document viewing against
// the real document service over HTTP on loopback and against a folder
// route; the mail log through the shell (recorded, nothing is started); and
// a screenshot of the form with a pending request, saved in the build folder.

#include "DocServiceAccount.h"
#include "FormFont.h"
#include "DZelvano.h"
#include "DZelvanoDataSets.h"
#include "Dialogs.h"
#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TApplication.h"
#include "TDBCheckBox.h"
#include "TDBEdit.h"
#include "TDBMemo.h"
#include "TDBRadioGroup.h"
#include "TField.h"
#include "THTTPrioClientObject.h"
#include "TShell.h"
#include "TextConvert.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVSDBQbe.h"
#include "TVelborDBgrid.h"
#include "UZelvano.h"
#include "UZelvanoLayout.h"
#include "WinPath.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QToolTip>

namespace {

const QString kTable = QStringLiteral("VNmRetce");

// An unset variable comes back as an empty string, so a missing setting is noticed by the check of
// whoever uses it. Without the URL file's variable, for example, readText() cannot open anything
// and the URL check in initTestCase() fails.
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Trimming drops the line end that usually closes a one-line file. The URL read here is stored in
// GN_WEBSE and later compared with gStWebse, so a stray newline would travel along. A file that
// cannot be opened reads as an empty string.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Bytes are returned untouched, without decoding or trimming, because the tests compare documents
// byte for byte. A missing file reads as an empty array, which differs from the contents the tests
// put in, so those comparisons also prove that the file exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a control shows as its caption.
QString captionOf(const QWidget *w)
{
    // The casts go by base class, so the data-bound controls built on Qt's group boxes and buttons
    // are covered too. Other widgets give a null string; layout() skips the caption for rows that
    // leave it null.
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    return {};
}

// A control bound to no field gives a null string, which compares equal to the empty field name
// that is the default of the rows in layout_data(). A label that became a data-bound edit would
// therefore fail on its field as well as on its class.
QString fieldOf(const QWidget *w)
{
    if (auto *e = qobject_cast<const TDBEdit *>(w))
        return e->DataField();
    if (auto *m = qobject_cast<const TDBMemo *>(w))
        return m->DataField();
    if (auto *c = qobject_cast<const TDBCheckBox *>(w))
        return c->DataField();
    if (auto *r = qobject_cast<const TDBRadioGroup *>(w))
        return r->DataField();
    return {};
}

// The form's font at a percentage of its own size, as the host's larger
// text sizes give it.
QFont fontAt(int percent)
{
    QFont font = FormFont();
    font.setPixelSize(qRound(font.pixelSize() * percent / 100.0));
    return font;
}

// The longest text the field's type and format can give, where they bound
// it: a date with its time of day, written with the font's widest digit, and
// the integers' extremes. Texts and floating-point numbers have no such
// bound; their edits are held to the values they show.
QString longestFormatText(const TField &field, const QFontMetrics &metrics)
{
    switch (field.DataType()) {
    case ftDateTime: {
        QChar widest = u'0';
        for (char16_t digit = u'0'; digit <= u'9'; ++digit)
            if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
                widest = QChar(digit);
        return QString(QStringLiteral("dd/dd/dddd dd:dd:dd")).replace(u'd', widest);
    }
    case ftSmallint:
        return QStringLiteral("-32768");
    case ftInteger:
        return QStringLiteral("-2147483648");
    default:
        return {};
    }
}

// The room an edit gives its text: its contents less the line edit's own
// margin of two pixels on each side.
int textRoom(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - margins.left()
        - margins.right() - 4;
}

// Only edits and memos are asked. Check boxes and radio groups come out as false whatever their
// own setting is, so the false in their layout rows says nothing about them.
bool readOnlyOf(const QWidget *w)
{
    if (auto *e = qobject_cast<const TDBEdit *>(w))
        return e->ReadOnly();
    if (auto *m = qobject_cast<const TDBMemo *>(w))
        return m->ReadOnly();
    return false;
}

} // namespace

class tst_UZelvano : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void layout_data();
    void layout();
    void layoutIsItsTable();
    void tabOrder();
    void window();
    void gridColumns_data();
    void gridColumns();
    void editsShowTheirTextWhole_data();
    void editsShowTheirTextWhole();
    void gridTitlesElided();
    void navigator();
    void frameCommandsDisabled();
    void filterOffersFields();
    void filterBindsValues_data();
    void filterBindsValues();
    void filterRefusesBadValue();
    void buttonsFollowState();
    void controlsFollowRecord();
    void controlsAsSeen();
    void typingOnlyInTheReason();
    void gridMovesDataSet();
    void codiUsua();
    void mailLog();

    void viewing_data();
    void viewing();
    void viewingTwiceSamePath();
    void noDocument_data();
    void noDocument();
    void unusableName();
    void programStoredNotOpened_data();
    void programStoredNotOpened();
    void noOpenerNamesThePath_data();
    void noOpenerNamesThePath();
    void missingFolder();
    void screenshot();
    void screenshotLargerFont();

private:
    SClientDataSet *requests() const { return DtmZelvano->QryNmTeret; }
    void select(int caseNumber);
    // Points the web-service settings of company 1 at the route and reopens them.
    void useRoute(const QString &route);
    // The upload folder of a request's document in the route's tree.
    QString uploadFolder(const QString &route, int caseNumber) const;
    void put(const QString &route, int caseNumber, const QString &name, const QByteArray &bytes);
    QString integrationFolder() const { return m_drive.path() + QStringLiteral("/Integracion"); }

    // Declared before the connection it hands out, so it is destroyed after it: members go in
    // reverse order of declaration.
    ServerFixture m_fixture;
    std::unique_ptr<SDCOMConnection> m_connection;
    std::unique_ptr<TApplication> m_application;
    QTemporaryDir m_drive;
    QTemporaryDir m_folderRoute;
    QString m_url;
    // Messages of exceptions that reached the application object. Together with the dialog texts
    // and shell calls below it is filled by the callbacks set in initTestCase() and emptied by
    // init() before each test.
    QStringList m_errors;
    QStringList m_dialogs;
    QList<TShellCall> m_shell;
};

void tst_UZelvano::initTestCase()
{
    m_url = readText(env("ZELVANO_DOCSERVICE_URL_FILE"));
    QVERIFY2(m_url.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable("no service URL: " + m_url));
    QVERIFY(m_drive.isValid() && m_folderRoute.isValid());
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Integracion")));
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Velbor/Vevi/nm/wrk")));
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Velbor/Version")));
    QFile textos(m_drive.path() + QStringLiteral("/Velbor/Version/Textos.ini"));
    QVERIFY(textos.open(QIODevice::WriteOnly) && textos.write(DocServiceAccountSection().toUtf8()) > 0);
    textos.close();
    SetDriveRoot(QLatin1Char('C'), m_drive.path());
    qputenv("ZELVANO_TEXT_VIEWER", "mousepad --new-window");
    qputenv("ZELVANO_SHELL_PROGRAM", "xdg-open");
    qputenv("ZELVANO_NOTAS_DIR", QFile::encodeName(m_drive.path() + QStringLiteral("/notas")));

    m_fixture.reset();
    m_connection = m_fixture.connect();
    m_fixture.exec(*m_connection, QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :P1 WHERE COD_EMPR = 1"), {m_url});

    m_application = std::make_unique<TApplication>();
    m_application->Tag = 1;
    m_application->OnException = [this](const QString &message) { m_errors << message; };
    SetDialogResponder([this](const TDialogRequest &request) {
        m_dialogs << request.text;
        return int(mrOk);
    });
    TShell::SetRecorder([this](const TShellCall &call) { m_shell << call; });
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");

    m_application->CreateForm(DtmZelvano);
    m_application->CreateForm(FrmZelvano, *DtmZelvano);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(requests()->Active());
    FrmZelvano->show();
    QVERIFY(QTest::qWaitForWindowExposed(FrmZelvano));
}

// The callbacks hold this object, so they are removed before the application goes. The two globals
// are cleared after it, so nothing can reach the form or the data module through a stale pointer.
void tst_UZelvano::cleanupTestCase()
{
    TShell::SetRecorder({});
    SetDialogResponder({});
    m_application.reset();
    FrmZelvano = nullptr;
    DtmZelvano = nullptr;
}

// Qt Test calls this before every data row as well as before every plain test. A check such as one
// shell call or one dialog therefore counts only what the current row caused, not what earlier
// rows left.
void tst_UZelvano::init()
{
    m_errors.clear();
    m_dialogs.clear();
    m_shell.clear();
}

void tst_UZelvano::select(int caseNumber)
{
    SClientDataSet *ds = requests();
    ds->First();
    while (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() != caseNumber && !ds->Eof())
        ds->Next();
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), caseNumber);
}

// Exactly one of the two columns is filled and the other set to NULL, so the route in use is never
// ambiguous. Anything other than "http" counts as the folder route; the data rows use "carpeta"
// for it.
void tst_UZelvano::useRoute(const QString &route)
{
    if (route == QLatin1String("http"))
        m_fixture.exec(*m_connection, QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :P1, RUT_CONT = NULL WHERE COD_EMPR = 1"),
                       {m_url});
    else
        m_fixture.exec(*m_connection,
                       QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = NULL, RUT_CONT = :P1 WHERE COD_EMPR = 1"),
                       {m_folderRoute.path()});
    // The client data set keeps the row it fetched when it was opened. Without closing and
    // reopening it the form would go on using the previous route.
    DtmZelvano->QryGnWebse->Close();
    DtmZelvano->QryGnWebse->Open();
}

QString tst_UZelvano::uploadFolder(const QString &route, int caseNumber) const
{
    const QString root = route == QLatin1String("http") ? env("ZELVANO_DOCSERVICE_STORE") : m_folderRoute.path();
    return QStringLiteral("%1/1/%2/%3/%4").arg(root).arg(DtmZelvano->QryNmTeretCOD_EMPL->AsInteger()).arg(caseNumber).arg(kTable);
}

// Over HTTP the document goes in with the service's own tool, as the demo
// puts it; in the folder tree it is written as the contingency route holds
// it, so names the tool would reduce reach the client as they are.
void tst_UZelvano::put(const QString &route, int caseNumber, const QString &name, const QByteArray &bytes)
{
    const QString folder = uploadFolder(route, caseNumber);
    QDir(folder).removeRecursively();
    if (bytes.isNull())
        return;
    if (route == QLatin1String("http")) {
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("documento"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess tool;
        tool.start(env("ZELVANO_DOCSERVICE_PROGRAM"),
                   {QStringLiteral("put"), QStringLiteral("--store"), env("ZELVANO_DOCSERVICE_STORE"),
                    QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--empleado"),
                    QString::number(DtmZelvano->QryNmTeretCOD_EMPL->AsInteger()), QStringLiteral("--caso"),
                    QString::number(caseNumber), QStringLiteral("--tabla"), kTable, QStringLiteral("--nombre"), name,
                    source});
        QVERIFY(tool.waitForFinished(10000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    } else {
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

void tst_UZelvano::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");   // width or height -1: not fixed
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("color");    // "gris", "3d" or "" (the edit's own)

    const auto row = [](const char *name, const char *cls, QRect g, const QString &caption, bool enabled,
                        bool readOnly = false, const char *field = "", const char *color = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << g << caption << enabled
                            << readOnly << QString::fromLatin1(field) << QString::fromLatin1(color);
    };
    // The frame, as this form sizes it.
    row("PnlFrmPrncpal", "QFrame", {0, 65, 898, 590}, {}, true);
    row("Panel2", "QFrame", {1, 1, 896, 588}, {}, true);
    row("PnlGrdFrm", "QFrame", {2, 2, 892, 521}, {}, true);
    row("pnlAuditor", "QFrame", {2, 523, 892, 38}, {}, true);
    row("PnlStatus", "QLabel", {2, 561, 892, 25}, {}, true);
    row("ScBFrm", "QScrollArea", {6, 6, 880, 509}, {}, true);
    row("GridPanel1", "QFrame", {0, 0, 898, 65}, {}, true);
    row("PnlMenu", "QFrame", {0, 0, 711, 65}, {}, true);
    row("PnlLogo", "QFrame", {712, 0, 186, 65}, {}, true);
    row("ImgVelbor", "QLabel", {2, 2, 182, 61}, {}, true);
    row("NotasVelbor", "TVNotas", {484, 2, -1, -1}, QStringLiteral("&Notas"), true);
    row("DBEUsuario", "TDBEdit", {-1, -1, -1, -1}, {}, true, true, "ACT_USUA");
    row("DBEFecha", "TDBEdit", {-1, -1, -1, -1}, {}, true, true, "ACT_HORA");
    // Panel1: case and responsible, employee.
    row("Panel1", "QFrame", {23, 10, 665, 95}, {}, true);
    row("LblCasCont", "QLabel", {16, 8, -1, -1}, QStringLiteral("Caso"), true);
    row("LblCodResp", "QLabel", {122, 8, -1, -1}, QStringLiteral("Responsable"), true);
    row("LblNomResp", "QLabel", {230, 8, -1, -1}, QStringLiteral("Nombre Responsable"), true);
    row("LblApeResp", "QLabel", {446, 8, -1, -1}, QStringLiteral("Apellido Responsable"), true);
    row("LblCodEmpl", "QLabel", {16, 54, -1, -1}, QStringLiteral("Identificación"), true);
    row("LblNroCont", "QLabel", {122, 54, -1, -1}, QStringLiteral("Contrato"), true);
    row("LblNomEmpl", "QLabel", {228, 54, -1, -1}, QStringLiteral("Nombre Empleado"), true);
    row("LblCodInte", "QLabel", {551, 54, -1, -1}, QStringLiteral("Código Interno"), true);
    row("DBECasCont", "TDBEdit", {16, 23, 100, 21}, {}, false, false, "CAS_CONT");
    row("DBEdit4", "TDBEdit", {122, 23, 103, 21}, {}, false, false, "COD_RESP");
    row("DBEdit2", "TDBEdit", {230, 23, 215, 21}, {}, false, false, "NOM_EMPL");
    row("DBEdit3", "TDBEdit", {446, 23, 203, 21}, {}, false, false, "APE_EMPL");
    row("DBECodEmpl", "TDBEdit", {16, 70, 100, 21}, {}, false, false, "COD_EMPL");
    row("DBENroCont", "TDBEdit", {122, 70, 100, 21}, {}, false, false, "NRO_CONT");
    row("DBEDtfNomEmpl", "TDBEdit", {228, 70, 317, 21}, {}, false, false, "DtfNomEmpl");
    row("DBEDtfCodInte", "TDBEdit", {551, 70, 100, 21}, {}, false, false, "DtfCodInte");
    // Panel3: entity, withdrawal, beneficiary, property.
    row("Panel3", "QFrame", {23, 111, 665, 221}, {}, true);
    row("LblEntidad", "QLabel", {16, 8, -1, -1}, QStringLiteral("Entidad"), true);
    row("DBEdtCodEnti", "TDBEdit", {16, 24, 64, 21}, {}, false, true, "COD_ENTI", "gris");
    row("DBEdtEntidad", "TDBEdit", {83, 24, 313, 21}, {}, false, true, "DtfEntidad", "gris");
    row("DBRgpTipReti", "TDBRadioGroup", {407, 8, 244, 37}, QStringLiteral("  Tipo Retiro  "), false, false, "TIP_RETI");
    row("LblNombepa", "QLabel", {15, 95, -1, -1}, QStringLiteral("Nombres beneficiario pago"), true);
    row("DBEdtNombepa", "TDBEdit", {15, 115, 381, 21}, {}, false, false, "NOM_BEPA", "gris");
    row("LblIdeBepa", "QLabel", {407, 98, -1, -1}, QStringLiteral("Identificación beneficiario pago"), true);
    row("DBEdtIdeBepa", "TDBEdit", {407, 115, 148, 21}, {}, false, false, "IDE_BEPA", "gris");
    row("LblDirInmu", "QLabel", {15, 140, -1, -1}, QStringLiteral("Matrícula Inmobiliaria"), true);
    row("DBEDirInmu", "TDBEdit", {15, 155, 300, 21}, {}, false, false, "DIR_INMU");
    row("LblAteLoca", "QLabel", {338, 140, -1, -1}, QStringLiteral("Centro de Atención Local"), true);
    row("DBEAteLoca", "TDBEdit", {338, 155, 300, 21}, {}, false, false, "ATE_LOCA");
    row("LblFecEscr", "QLabel", {16, 177, -1, -1}, QStringLiteral("Fecha Estimada de Escrituración"), true);
    row("DBEFecEscr", "TDBEdit", {16, 192, 155, 21}, {}, false, true, "FEC_ESCR", "gris");
    row("PnlParcial", "QFrame", {13, 49, 641, 45}, {}, false);
    row("LblCodReti", "QLabel", {2, 0, -1, -1}, QStringLiteral("Cód. Retiro"), false);
    row("DBECodReti", "TDBEdit", {2, 16, 64, 21}, {}, false, false, "COD_RETI");
    row("DBEDtfNomMotReti", "TDBEdit", {71, 16, 313, 21}, {}, false, true, "DtfNomMotReti", "gris");
    row("LblFecVenc", "QLabel", {394, 0, -1, -1}, QStringLiteral("Fecha de Solicitud"), false);
    // Wider than the host's 89, which cut the time of day ("24/12/2026 08:3").
    row("DBEFecVenc", "TDBEdit", {394, 16, 112, 21}, {}, false, true, "FEC_INIC", "gris");
    row("LblValMont", "QLabel", {516, 0, -1, -1}, QStringLiteral("Valor Monto"), false);
    row("DBEValMont", "TDBEdit", {516, 16, 120, 21}, {}, false, false, "VAL_MONT");
    // Below Panel3.
    row("GroupBox4", "QGroupBox", {23, 333, 665, 76}, QStringLiteral("Motivo de Rechazo"), true);
    row("DBMMotRech", "TDBMemo", {15, 16, 634, 50}, {}, true, false, "MOT_RECH");
    row("Panel5", "QFrame", {23, 413, 185, 49}, {}, true);
    row("LblVisualizacion", "QLabel", {11, 18, -1, -1}, QStringLiteral("Visualización de Archivos"), true);
    row("SpdBttnDocumentos", "QToolButton", {144, 15, 23, 22}, {}, true);
    row("Panel14", "QFrame", {211, 413, 223, 49}, {}, true);
    row("LblNroRadicado", "QLabel", {6, 4, -1, -1}, QStringLiteral("Nro. Radicado"), true);
    row("DBEdit1", "TDBEdit", {6, 20, 113, 21}, {}, true, false, "DtfNroRadicado", "3d");
    row("DBCheckBox1", "TDBCheckBox", {132, 20, 87, 17}, QStringLiteral("Contingencia"), true, false, "DtfIndCont");
    row("DBRadioGroup1", "TDBRadioGroup", {440, 409, 248, 53}, QStringLiteral("Estado Solicitud"), false, false, "EST_SOLI");
    row("BitBtnAprobar", "QPushButton", {282, 475, 76, 25}, QStringLiteral("&Aprobar"), false);
    row("BitBtnRechazar", "QPushButton", {364, 475, 76, 25}, QStringLiteral("&Rechazar"), false);
}

void tst_UZelvano::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, readOnly);
    QFETCH(QString, field);
    QFETCH(QString, color);

    // Decision buttons as a freshly created form has them: on a request not pending.
    select(1003);
    auto *w = FrmZelvano->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable("no control " + name));
    // The class name is compared exactly, not by inheritance. A plain QLineEdit in place of a
    // TDBEdit fails here, and so does a subclass with its own meta-object.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    const QRect actual = w->geometry();
    if (geometry.x() >= 0)
        QCOMPARE(actual.topLeft(), geometry.topLeft());
    if (geometry.width() >= 0)
        QCOMPARE(actual.size(), geometry.size());
    // The test is for null and not for empty: a row may ask for a truly empty caption by passing
    // an empty literal, while {} leaves the caption alone.
    if (!caption.isNull())
        QCOMPARE(captionOf(w), caption);
    QCOMPARE(w->isEnabled(), enabled);
    QCOMPARE(readOnlyOf(w), readOnly);
    QCOMPARE(fieldOf(w), field);
    // Grey is looked up in the disabled colour group, since that is the group painted for most of
    // these edits, while the "3d" colour is compared with the application's own Midlight and so
    // follows the style in use. Rows with no colour name are not checked for colour.
    if (color == QLatin1String("gris"))
        QCOMPARE(w->palette().color(QPalette::Disabled, QPalette::Base), QColor(233, 233, 233));
    else if (color == QLatin1String("3d"))
        QCOMPARE(w->palette().color(QPalette::Active, QPalette::Base), QApplication::palette().color(QPalette::Midlight));
}

namespace {

// Searches the constant field table of the data module, letter case included. A control bound to a
// misspelt field is thus caught by name, without relying on how the control would show a field
// that does not exist.
bool requestHasField(QStringView name)
{
    for (const ZelvanoDataSets::TFieldDefinition &field : ZelvanoDataSets::kNmTeretFields)
        if (field.name == name)
            return true;
    return false;
}

} // namespace

// The detail view holds every panel, caption, edit and radio group of its
// layout table where the table puts it, each edit and radio group bound to a
// field of the request data set.
void tst_UZelvano::layoutIsItsTable()
{
    using namespace ZelvanoLayout;
    QWidget *detail = FrmZelvano->ScBFrm->widget();
    for (const TPanelItem &item : kPanels) {
        // The table holds pointers to members of the form, so each entry names the real member,
        // and a panel that was never created shows up as a null pointer. The next checks tie that
        // member to its object name, parent and place.
        QFrame *panel = FrmZelvano->*item.panel;
        QVERIFY2(panel, qPrintable(item.name.toString()));
        QCOMPARE(panel->objectName(), item.name.toString());
        // A null parent in the table means that the panel sits directly on the scroll area's inner
        // widget; otherwise it is nested in another panel of the form. Radio groups follow the
        // same rule further down.
        QCOMPARE(panel->parentWidget(), item.parent ? FrmZelvano->*item.parent : detail);
        QCOMPARE(panel->geometry(), item.geometry);
        for (const TLabelItem &caption : item.labels) {
            // Only direct children are searched. A caption that had slipped into a nested panel,
            // or out to the detail widget, would not be found, although a search through all
            // descendants might still find it.
            auto *label = panel->findChild<QLabel *>(caption.name.toString(), Qt::FindDirectChildrenOnly);
            QVERIFY2(label, qPrintable(caption.name.toString()));
            QCOMPARE(label->text(), caption.caption.toString());
            QCOMPARE(label->pos(), QPoint(caption.left, caption.top));
        }
        for (const TEditItem &control : item.edits) {
            TDBEdit *edit = FrmZelvano->*control.control;
            QVERIFY2(edit, qPrintable(control.name.toString()));
            QCOMPARE(edit->objectName(), control.name.toString());
            QCOMPARE(edit->parentWidget(), panel);
            QCOMPARE(edit->geometry(), QRect(control.left, control.top, control.width, kEditHeight));
            QVERIFY2(requestHasField(control.field), qPrintable(control.field.toString()));
            // Guards the table itself: an edit that reaches over the panel's edge would be cut
            // off. In Panel1, for instance, DBEDtfCodInte ends at 551 + 100 = 651, inside the
            // panel's 665.
            QVERIFY(panel->rect().contains(edit->geometry()));
        }
    }
    for (const TRadioGroupItem &item : kRadioGroups) {
        TDBRadioGroup *group = FrmZelvano->*item.control;
        QVERIFY2(group, qPrintable(item.name.toString()));
        QCOMPARE(group->parentWidget(), item.parent ? FrmZelvano->*item.parent : detail);
        QCOMPARE(group->geometry(), item.geometry);
        QVERIFY2(requestHasField(item.field), qPrintable(item.field.toString()));
    }
}

// Tab runs through the detail view's controls that take typing or clicks in
// reading order: the reason, the document, the filing number, the
// contingency and the two decision buttons.
void tst_UZelvano::tabOrder()
{
    // A pending request is needed because disabled widgets are left out of the collected stops. On
    // a decided one the two buttons would be missing and the comparison would fail.
    select(1001);
    QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled());
    QWidget *detail = FrmZelvano->ScBFrm->widget();
    QList<QWidget *> stops;
    // Qt's focus chain is a ring, so the walk starts after the memo and ends when it comes round
    // to it. The memo itself is therefore not in the list, although it is the first stop.
    for (QWidget *w = FrmZelvano->DBMMotRech->nextInFocusChain(); w != FrmZelvano->DBMMotRech;
         w = w->nextInFocusChain()) {
        // The ring runs through the whole window, including the navigator and the frame's other
        // controls, so only descendants of the detail view count. The policy is tested as a bit,
        // because StrongFocus contains TabFocus.
        if (detail->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(FrmZelvano) && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    }
    QCOMPARE(stops, (QList<QWidget *>{FrmZelvano->SpdBttnDocumentos, FrmZelvano->DBEdit1, FrmZelvano->DBCheckBox1,
                                      FrmZelvano->BitBtnAprobar, FrmZelvano->BitBtnRechazar}));
}

void tst_UZelvano::window()
{
    QCOMPARE(FrmZelvano->windowTitle(),
             QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Aprobación Retiro Cesantías Fondo"));
    QCOMPARE(FrmZelvano->size(), QSize(898, 655));
    QVERIFY(QStringList({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}).contains(FrmZelvano->font().family()));
    QCOMPARE(FrmZelvano->DBRgpTipReti->Items(), QStringList({QStringLiteral("Parcial"), QStringLiteral("Definitivo")}));
    QCOMPARE(FrmZelvano->DBRgpTipReti->Values(), QStringList({QStringLiteral("P"), QStringLiteral("D")}));
    QCOMPARE(FrmZelvano->DBRgpTipReti->Columns(), 2);
    QCOMPARE(FrmZelvano->DBRadioGroup1->Items(),
             QStringList({QStringLiteral("&Pendiente"), QStringLiteral("&Aprobada"), QStringLiteral("&Rechazada")}));
    QCOMPARE(FrmZelvano->DBRadioGroup1->Values(), QStringList({QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("R")}));
    QCOMPARE(FrmZelvano->DBRadioGroup1->Columns(), 3);
    QCOMPARE(FrmZelvano->DBCheckBox1->ValueChecked(), QStringLiteral("S"));
    QCOMPARE(FrmZelvano->DBCheckBox1->ValueUnchecked(), QStringLiteral("N"));
    QCOMPARE(FrmZelvano->BitBtnAprobar->toolTip(), QStringLiteral("Aceptar proceso"));
    QCOMPARE(FrmZelvano->BitBtnRechazar->toolTip(), QStringLiteral("Rechazar "));
    QCOMPARE(FrmZelvano->DefaultButton.data(), FrmZelvano->BitBtnAprobar);
    QCOMPARE(FrmZelvano->CancelButton.data(), FrmZelvano->BitBtnRechazar);
    QVERIFY(FrmZelvano->DBEFecEscr->focusPolicy() != Qt::StrongFocus && FrmZelvano->DBEFecEscr->focusPolicy() != Qt::TabFocus);
    QCOMPARE(FrmZelvano->DBEUsuario->MaxLength(), 0);
    QCOMPARE(FrmZelvano->NotasVelbor->TituloForma(), QStringLiteral("Aprobación Retiro Cesantías Fondo"));
    QCOMPARE(FrmZelvano->NotasVelbor->Forma(), QStringLiteral("FrmZelvano"));
    QCOMPARE(FrmZelvano->dtsFrm->DataSet(), requests());
    QCOMPARE(FrmZelvano->DBQbe1->Dataset(), requests());
    QCOMPARE(FrmZelvano->DCOMCnction->ServerGUID(), QStringLiteral("{5CD47C8C-FB6B-4F58-9498-BC0B13494370}"));
    QCOMPARE(FrmZelvano->DCOMCnction->ServerName(), QStringLiteral("VZelvano.VZelvanoDmr"));
    QCOMPARE(fromWideText(Globals().gStNombProg.data()), QStringLiteral("VZelvano"));
    // The base query, to the letter.
    QCOMPARE(FrmZelvano->gStSqlBase, QStringLiteral(
        "  SELECT A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA,  A.CAS_CONT, A.COD_EMPR, B.COD_RESP,  A.RMT_TIPO, "
        "A.EST_SOLI, A.COD_EMPL,  A.NRO_CONT, A.COD_ENTI, A.TIP_RETI,  A.COD_RETI, A.FEC_DOCU, "
        "A.FEC_LEGA,  A.FEC_VENC, A.VAL_MONT, A.NOM_BEPA,  A.IDE_BEPA, A.NOM_FUNA, A.CAR_FUNA,  "
        "A.DIR_INMU, A.DES_CRIP,   A.FEC_INIC, A.FEC_FINA, A.ATE_LOCA,  BI_EMPLE.NOM_EMPL, "
        "BI_EMPLE.APE_EMPL,  (SELECT CONCAT(CONCAT(BI_EMPLE.NOM_EMPL,' '), BI_EMPLE.APE_EMPL)  FROM "
        "BI_EMPLE WHERE COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS DtfNomEmpl,  (SELECT "
        "BI_EMPLE.COD_INTE  FROM BI_EMPLE WHERE COD_EMPR = A.COD_EMPR AND COD_EMPL = A.COD_EMPL) AS "
        "DtfCodInte,  MR.nom_reti AS DtfNomMotReti,  (SELECT NOM_ENTI FROM NM_ENTID NE WHERE NE.COD_EMPR "
        "= A.COD_EMPR AND NE.COD_ENTI = a.COD_ENTI AND NE.TIP_ENTI = 'AFC' AND NE.COD_SUCU = 0) as "
        "DtfEntidad,  (SELECT LOG_IDFL FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR AND GL.COD_EMPL "
        "= A.COD_EMPL AND GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = 'VZelvano' ) as DtfNroRadicado,  "
        "(SELECT LOG_USCO FROM GN_LOGFI GL  WHERE GL.COD_EMPR = A.COD_EMPR AND GL.COD_EMPL = A.COD_EMPL "
        "AND GL.RMT_REGI = A.CAS_CONT AND GL.COD_PROG = 'VZelvano' ) as DtfIndCont   FROM NM_TERET A   "
        "LEFT JOIN WF_NHTAR B ON A.COD_EMPR = B.COD_EMPR AND A.CAS_CONT = B.CAS_CONT AND   B.RMT_CONT = "
        "1  LEFT JOIN BI_EMPLE  ON BI_EMPLE.COD_EMPR = B.COD_EMPR AND BI_EMPLE.COD_EMPL = B.COD_RESP  "
        "LEFT JOIN NM_MRETI  MR ON MR.COD_EMPR = A.COD_EMPR AND MR.COD_RETI = A.COD_RETI "));
    QVERIFY(FrmZelvano->gStPass.isEmpty());
}

void tst_UZelvano::gridColumns_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");   // -1: the grid's default
    const struct { const char *field, *title; int width; } columns[] = {
        {"CAS_CONT", "Caso", -1}, {"COD_RESP", "Responsable", -1},
        {"NOM_EMPL", "Nombre Responsable", 64}, {"APE_EMPL", "Apellido Responsable", 64},
        {"COD_EMPL", "Identificación", 64}, {"DtfNomEmpl", "Nombre Empleado", 64},
        {"COD_EMPR", "Empresa", -1}, {"EST_SOLI", "Estado Solicitud", 64}, {"NRO_CONT", "Contrato", 64},
        {"COD_ENTI", "Entidad", -1}, {"TIP_RETI", "Tipo Retiro", 64}, {"FEC_DOCU", "Fecha Documento", 64},
        {"FEC_LEGA", "Fecha Legalización", 64}, {"COD_RETI", "Código Retiro", 64},
        {"FEC_VENC", "Fecha Vencimiento", 64}, {"VAL_MONT", "Valor Monto", -1},
        {"NOM_BEPA", "Nombre Beneficiario", 64}, {"IDE_BEPA", "Identificación Beneficiario", 64},
        {"NOM_FUNA", "Nombre Funcionario Aprobador", 64}, {"CAR_FUNA", "Cargo Funcionario Aprobador", 64},
        {"DIR_INMU", "Matrícula Inmobiliaria", 64}, {"ATE_LOCA", "Centro Atención Local", 64},
        {"FEC_ESCR", "Fecha Escrituración", 64},
    };
    int i = 0;
    // The number in front of the field name is the column's place counted from 1; gridColumns()
    // reads it back from the tag to find the column. The titles go through UTF-8 because many of
    // them have accents, while the field names are plain ASCII.
    for (const auto &c : columns)
        QTest::addRow("%d %s", ++i, c.field) << QString::fromLatin1(c.field) << QString::fromUtf8(c.title) << c.width;
}

void tst_UZelvano::gridColumns()
{
    QFETCH(QString, field);
    QFETCH(QString, title);
    QFETCH(int, width);
    TVelborDBgrid *grid = FrmZelvano->DBGFrm;
    // Each row looks only at its own column, so the total is compared as well; without it an extra
    // column at the end would go unnoticed.
    QCOMPARE(grid->Columns().size(), 23);
    // Takes the text before the first blank of the row's tag and makes it zero-based: "16
    // VAL_MONT" gives 16 and then index 15, the column gridMovesDataSet() reads the amount from.
    const int index = QTest::currentDataTag() ? QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0).toInt() - 1 : -1;
    QCOMPARE(grid->Columns()[index].FieldName, field);
    QCOMPARE(grid->ColumnTitle(index), title);
    QCOMPARE(grid->GridModel()->headerData(index, Qt::Horizontal).toString(), title);
    // A negative width in the row stands for a column without a width of its own, which must then
    // have the grid's default.
    QCOMPARE(grid->ColumnWidth(index), width < 0 ? grid->DefaultColWidth() : width);
}

void tst_UZelvano::navigator()
{
    TVNavegador *nav = FrmZelvano->VNvgdrFrm;
    QCOMPARE(nav->width(), 224);
    QCOMPARE(nav->VisibleButtons(), TButtonSet(nbFirst | nbPrior | nbNext | nbLast));
    QVERIFY(nav->Hints().isEmpty());
    const TNavigateBtn shown[] = {nbFirst, nbPrior, nbNext, nbLast};
    const TNavigateBtn hidden[] = {nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
    for (TNavigateBtn b : shown)
        QVERIFY(nav->Button(b)->isVisible());
    for (TNavigateBtn b : hidden)
        QVERIFY(!nav->Button(b)->isVisible());

    // The buttons move the data set and enable as it allows.
    requests()->First();
    // On the first record there is nothing before it, so the button for going there is off. The
    // same idea holds at the other end, where the next button is checked after going to the last
    // record.
    QVERIFY(!nav->Button(nbFirst)->isEnabled());
    QTest::mouseClick(nav->Button(nbNext), Qt::LeftButton);
    QCOMPARE(requests()->RecNo(), 2);
    QVERIFY(nav->Button(nbPrior)->isEnabled());
    QTest::mouseClick(nav->Button(nbLast), Qt::LeftButton);
    QVERIFY(!nav->Button(nbNext)->isEnabled());
    // Record numbers count from 1, so on the last record this is also the number of records. The
    // status text is built on that: with 7 records, going back one must show "Registro 6 de 7".
    const int last = requests()->RecNo();
    QTest::mouseClick(nav->Button(nbPrior), Qt::LeftButton);
    QCOMPARE(requests()->RecNo(), last - 1);
    QVERIFY(FrmZelvano->PnlStatus->text().contains(QStringLiteral("Registro %1 de %2").arg(last - 1).arg(last)));

    // And the keys do the same from inside the form.
    QWidget *focus = FrmZelvano->DBCheckBox1;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(requests()->RecNo(), 1);
    QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(requests()->RecNo(), 2);
    QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(requests()->RecNo(), last);
    QTest::keyClick(focus, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(requests()->RecNo(), last - 1);
    // Neither the buttons nor the keys may leave the data set in edit mode, although the focused
    // control is bound to it.
    QCOMPARE(requests()->State(), dsBrowse);
}

void tst_UZelvano::frameCommandsDisabled()
{
    QVERIFY(!FrmZelvano->TBtnNuevo->isEnabled());
    QVERIFY(!FrmZelvano->TBtnBorrar->isEnabled());
    QVERIFY(!FrmZelvano->MniNuevo->isEnabled());
    QVERIFY(!FrmZelvano->MniBorrar->isEnabled());
    QVERIFY(!FrmZelvano->MniGuardar->isEnabled());
    QVERIFY(FrmZelvano->TBtnFiltro->isEnabled());
    QVERIFY(FrmZelvano->MniFiltrar->isEnabled());
    QVERIFY(FrmZelvano->MniGrilla->isEnabled());

    // Grid and detail take turns in the grid area.
    QVERIFY(!FrmZelvano->GridVisible());
    FrmZelvano->MniGrilla->trigger();
    QVERIFY(FrmZelvano->GridVisible() && FrmZelvano->DBGFrm->isVisible() && !FrmZelvano->ScBFrm->isVisible());
    FrmZelvano->DBGFrm->setFocus();
    QTest::keyClick(FrmZelvano->DBGFrm, Qt::Key_Return);
    QVERIFY(!FrmZelvano->GridVisible() && FrmZelvano->ScBFrm->isVisible());
}

void tst_UZelvano::filterOffersFields()
{
    TVSDBQbe *qbe = FrmZelvano->DBQbe1;
    QCOMPARE(qbe->Tag, 1);
    QVERIFY(!qbe->PermiteFiltro());
    QVERIFY(qbe->SQLUpperCase());
    QStringList offered;
    for (const TField *f : qbe->AvailableFields())
        offered << f->FieldName();
    const QStringList excluded{QStringLiteral("RMT_TIPO"), QStringLiteral("DES_CRIP"), QStringLiteral("MOT_RECH"),
                               QStringLiteral("NOM_EMPL"), QStringLiteral("APE_EMPL")};
    QCOMPARE(qbe->ExcluirCampos(), excluded);
    for (const QString &name : excluded) {
        QVERIFY2(!offered.contains(name), qPrintable(name));
        QVERIFY_THROWS_EXCEPTION(Exception, qbe->SetCriterion(name, QStringLiteral("x")));
    }
    for (const char *name : {"CAS_CONT", "EST_SOLI", "NOM_BEPA", "COD_EMPL", "FEC_DOCU"})
        QVERIFY2(offered.contains(QLatin1String(name)), name);
    // Calculated fields are not columns the server can filter on.
    QVERIFY(!offered.contains(QStringLiteral("DtfNomEmpl")));
}

void tst_UZelvano::filterBindsValues_data()
{
    QTest::addColumn<QString>("stored");   // NOM_BEPA written into case 1002 first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("cases");

    // Holds an apostrophe, a double quote, a semicolon and a comment mark. The first row stores
    // and searches this very text and must find just case 1002; the second searches for something
    // else while it is stored and must find nothing.
    const QString hostile = QStringLiteral("O'Brien\"; DROP TABLE NM_TERET; --");
    QTest::newRow("quotes and SQL match literally") << hostile << hostile << QList<int>{1002};
    QTest::newRow("an always-true condition matches nothing")
        << hostile << QStringLiteral("' OR '1'='1") << QList<int>{};
    QTest::newRow("letter case ignored") << QStringLiteral("Universidad Nacional de Colombia")
                                         << QStringLiteral("UNIVERSIDAD NACIONAL DE COLOMBIA") << QList<int>{1002};
    QTest::newRow("no wildcards without PermiteFiltro")
        << QStringLiteral("Universidad Nacional de Colombia") << QStringLiteral("Universidad%") << QList<int>{};
}

void tst_UZelvano::filterBindsValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QList<int>, cases);
    m_fixture.exec(*m_connection, QStringLiteral("UPDATE NM_TERET SET NOM_BEPA = :P1 WHERE COD_EMPR = 1 AND CAS_CONT = 1002"),
                   {stored});
    TVSDBQbe *qbe = FrmZelvano->DBQbe1;
    qbe->SetCriterion(QStringLiteral("NOM_BEPA"), typed);
    qbe->Apply();
    QVERIFY(qbe->Filtered());
    QList<int> seen;
    for (requests()->First(); !requests()->IsEmpty() && !requests()->Eof(); requests()->Next())
        seen << DtmZelvano->QryNmTeretCAS_CONT->AsInteger();
    QCOMPARE(seen, cases);
    QVERIFY(!requests()->CommandText().contains(typed));
    QVERIFY(FrmZelvano->PnlStatus->text().contains(QStringLiteral("(filtrado)")));

    qbe->Clear();
    QVERIFY(!qbe->Filtered() && qbe->Criteria().isEmpty());
    QVERIFY(requests()->RecordCount() > 3);
}

void tst_UZelvano::filterRefusesBadValue()
{
    TVSDBQbe *qbe = FrmZelvano->DBQbe1;
    const int count = requests()->RecordCount();
    select(1004);
    qbe->SetCriterion(QStringLiteral("CAS_CONT"), QStringLiteral("mil"));
    try {
        qbe->Apply();
        QFAIL("a case number that is no number was applied");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("'mil' no es un valor válido para Caso"));
    }
    // Nothing was re-queried, and the value stays for correcting.
    QCOMPARE(requests()->RecordCount(), count);
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), 1004);
    QCOMPARE(qbe->Criterion(QStringLiteral("CAS_CONT")), QStringLiteral("mil"));
    qbe->SetCriterion(QStringLiteral("CAS_CONT"), QStringLiteral("1004"));
    qbe->SetCriterion(QStringLiteral("EST_SOLI"), QStringLiteral("r"));
    qbe->Apply();
    QCOMPARE(requests()->RecordCount(), 1);
    QCOMPARE(DtmZelvano->QryNmTeretCAS_CONT->AsInteger(), 1004);
    qbe->Clear();
    QCOMPARE(requests()->RecordCount(), count);
}

void tst_UZelvano::buttonsFollowState()
{
    int pending = 0, decided = 0;
    for (requests()->First(); !requests()->Eof(); requests()->Next()) {
        const bool isPending = DtmZelvano->QryNmTeretEST_SOLI->AsString() == QLatin1String("P");
        (isPending ? pending : decided)++;
        QCOMPARE(FrmZelvano->BitBtnAprobar->isEnabled(), isPending);
        QCOMPARE(FrmZelvano->BitBtnRechazar->isEnabled(), isPending);
        if (requests()->RecNo() == requests()->FetchedCount() && !requests()->CanFetchMore())
            break;
    }
    QVERIFY(pending > 0 && decided > 0);
    for (int caseNumber : {1001, 1003, 1002, 1004}) {
        select(caseNumber);
        const bool isPending = caseNumber == 1001 || caseNumber == 1002;
        QCOMPARE(FrmZelvano->BitBtnAprobar->isEnabled(), isPending);
        QCOMPARE(FrmZelvano->BitBtnRechazar->isEnabled(), isPending);
    }
}

// What the approver sees after moving from request to request: every edit
// shows the start of its text (a date too long for its box loses its last
// digits, not its first), and the radio buttons of both groups sit inside
// their frames, below the caption. The picture is kept in the build folder.
// The request's date now fits its box (editsShowTheirTextWhole), so the box
// is narrowed here to the host's 89 pixels less a third to keep a text too
// long for its box among those seen.
void tst_UZelvano::controlsAsSeen()
{
    FrmZelvano->ShowGrid(false);
    const QRect dateBox = FrmZelvano->DBEFecVenc->geometry();
    FrmZelvano->DBEFecVenc->resize(60, dateBox.height());
    const auto restore = qScopeGuard([dateBox] { FrmZelvano->DBEFecVenc->setGeometry(dateBox); });
    for (int caseNumber : {1004, 1001, 1003, 1001}) {
        select(caseNumber);
        QCoreApplication::processEvents();
        // Painting scrolls each edit to its cursor.
        const QPixmap image = FrmZelvano->grab();
        if (caseNumber == 1003)
            continue;
        QVERIFY(image.save(QStringLiteral(ZELVANO_SCREENSHOT_DIR) + QStringLiteral("/FrmZelvano-controles-%1.png").arg(caseNumber), "PNG"));
        for (const TDBEdit *edit : FrmZelvano->findChildren<TDBEdit *>()) {
            if (edit->text().isEmpty())
                continue;
            const QString what = QStringLiteral("%1 (%2) of case %3").arg(edit->objectName(), edit->text()).arg(caseNumber);
            QVERIFY2(edit->cursorPosition() == 0, qPrintable(what));
            const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(cursor.left() < 8 || (edit->alignment() & Qt::AlignRight), qPrintable(what));
        }
        QVERIFY(FrmZelvano->DBEFecVenc->fontMetrics().horizontalAdvance(FrmZelvano->DBEFecVenc->text())
                > FrmZelvano->DBEFecVenc->width());
    }
    const auto text = [](const QRect &r) {
        return QStringLiteral("(%1, %2, %3 x %4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    };
    for (const TDBRadioGroup *group : {FrmZelvano->DBRgpTipReti, FrmZelvano->DBRadioGroup1}) {
        const QRect inside = group->contentsRect();
        for (int i = 0; i < group->Items().size(); ++i) {
            const QRadioButton *button = group->Button(i);
            QVERIFY2(button->isVisible() && inside.contains(button->geometry()),
                     qPrintable(QStringLiteral("%1: %2 not inside %3").arg(button->text(), text(button->geometry()), text(inside))));
        }
    }
}

void tst_UZelvano::controlsFollowRecord()
{
    select(1004);
    QCOMPARE(FrmZelvano->DBECasCont->text(), QStringLiteral("1004"));
    QCOMPARE(FrmZelvano->DBENroCont->text(), QStringLiteral("CT-2021-230"));
    // The index counts the group's values P, A and R from 0, so a rejected request gives 2, an
    // approved one 1 and a pending one 0. In the other group P is 0 and D is 1.
    QCOMPARE(FrmZelvano->DBRadioGroup1->ItemIndex(), 2);
    QCOMPARE(FrmZelvano->DBRgpTipReti->ItemIndex(), 0);
    QVERIFY(FrmZelvano->DBMMotRech->toPlainText().contains(QStringLiteral("NIT del contratista")));
    QCOMPARE(FrmZelvano->DBEUsuario->text(), QStringLiteral("LMARTINE"));
    QCOMPARE(FrmZelvano->DBEFecha->text(), QStringLiteral("22/04/2024 11:02:13"));
    // Responsible and amount are compared with the field's own display text and not with a
    // literal, so a change of display format does not break this test as long as the edit follows
    // the field.
    QCOMPARE(FrmZelvano->DBEdit4->text(), DtmZelvano->QryNmTeretCOD_RESP->DisplayText());
    QCOMPARE(FrmZelvano->DBEValMont->text(), DtmZelvano->QryNmTeretVAL_MONT->DisplayText());

    select(1003);
    QCOMPARE(FrmZelvano->DBECasCont->text(), QStringLiteral("1003"));
    QCOMPARE(FrmZelvano->DBRadioGroup1->ItemIndex(), 1);
    QCOMPARE(FrmZelvano->DBRgpTipReti->ItemIndex(), 1);
    // The previous record had a reason, so this shows that the memo is emptied on moving to a
    // request without one and does not keep the old text.
    QVERIFY(FrmZelvano->DBMMotRech->toPlainText().isEmpty());

    select(1001);
    QCOMPARE(FrmZelvano->DBRadioGroup1->ItemIndex(), 0);
    QCOMPARE(FrmZelvano->DBEdit1->text(), QStringLiteral("RAD-2024-000145"));
    QVERIFY(!FrmZelvano->DBCheckBox1->isChecked());
}

void tst_UZelvano::typingOnlyInTheReason()
{
    select(1007);
    // A calculated field takes no typing even where the control is enabled.
    QTest::keyClicks(FrmZelvano->DBEdit1, QStringLiteral("X"));
    QCOMPARE(requests()->State(), dsBrowse);
    QTest::mouseClick(FrmZelvano->DBCheckBox1, Qt::LeftButton);
    QCOMPARE(requests()->State(), dsBrowse);
    QCOMPARE(FrmZelvano->DBCheckBox1->isChecked(), DtmZelvano->QryNmTeretDtfIndCont->AsString() == QLatin1String("S"));

    // The reason: typing edits the request, and the text reaches the field when it posts.
    const QString reason = QStringLiteral("Falta el certificado de libertad y tradicion.");
    FrmZelvano->DBMMotRech->setFocus();
    QTest::keyClicks(FrmZelvano->DBMMotRech, reason);
    QCOMPARE(requests()->State(), dsEdit);
    QCOMPARE(FrmZelvano->DBMMotRech->toPlainText(), reason);
    requests()->Post();
    QCOMPARE(DtmZelvano->QryNmTeretMOT_RECH->AsString(), reason);
    FrmZelvano->Refresh();
    select(1007);
    QCOMPARE(FrmZelvano->DBMMotRech->toPlainText(), reason);
}

void tst_UZelvano::gridMovesDataSet()
{
    FrmZelvano->ShowGrid(true);
    TVelborDBgrid *grid = FrmZelvano->DBGFrm;
    QCOMPARE(grid->model()->rowCount(), requests()->FetchedCount());
    grid->selectRow(2);
    QCOMPARE(requests()->RecNo(), 3);
    requests()->First();
    QCOMPARE(grid->currentIndex().row(), 0);
    select(1004);
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), QStringLiteral("1004"));
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 15).data().toString(),
             DtmZelvano->QryNmTeretVAL_MONT->DisplayText());
    FrmZelvano->ShowGrid(false);
}

void tst_UZelvano::codiUsua()
{
    // The user code is read from the global at each call, with no copy kept in the form, which is
    // what the two comparisons show. The old value is put back because the form's other actions
    // work under it.
    const QString saved = Globals().gStCodiUsua;
    Globals().gStCodiUsua.clear();
    QCOMPARE(FrmZelvano->CodiUsua(), QString());
    Globals().gStCodiUsua = QStringLiteral("LMARTINE");
    QCOMPARE(FrmZelvano->CodiUsua(), QStringLiteral("LMARTINE"));
    Globals().gStCodiUsua = saved;
}

void tst_UZelvano::mailLog()
{
    FrmZelvano->MostrarMailLog();
    QCOMPARE(m_shell.size(), 1);
    const TShellCall &call = m_shell.first();
    QCOMPARE(call.operation, QStringLiteral("open"));
    // The form still asks for the Windows program by name. The program and arguments actually used
    // are the separate fields checked below, taken from ZELVANO_TEXT_VIEWER.
    QCOMPARE(call.file, QStringLiteral("notepad.exe"));
    const QString log = m_drive.path() + QStringLiteral("/Velbor/Vevi/nm/wrk/MailLog.txt");
    QCOMPARE(call.parameters, QStringList{log});
    // The log is opened without an owner window, unlike a document, for which viewing() expects
    // the form's window id.
    QCOMPARE(call.owner, quintptr(0));
    QCOMPARE(call.showCommand, int(SW_SHOWNORMAL));
    QCOMPARE(call.program, QStringLiteral("mousepad"));
    QCOMPARE(call.arguments, (QStringList{QStringLiteral("--new-window"), log}));
}

// The second column is the name the document is stored under and the third the one the local copy
// must get: the part after the last backslash, so C:\Escaneos\2024\promesa.pdf becomes
// promesa.pdf.
void tst_UZelvano::viewing_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("service over http") << "http" << "certificado.pdf" << "certificado.pdf";
    QTest::newRow("service, name with folders") << "http" << "C:\\Escaneos\\2024\\promesa.pdf" << "promesa.pdf";
    QTest::newRow("folder route") << "carpeta" << "cotizacion.pdf" << "cotizacion.pdf";
    QTest::newRow("folder route, name with folders") << "carpeta" << "D:\\Documentos\\escritura.pdf" << "escritura.pdf";
}

void tst_UZelvano::viewing()
{
    QFETCH(QString, route);
    QFETCH(QString, serviceName);
    QFETCH(QString, storedName);
    useRoute(route);
    select(1001);
    const QByteArray bytes = "%PDF-1.4 documento de la solicitud " + route.toUtf8();
    put(route, 1001, serviceName, bytes);

    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    const QString path = integrationFolder() + QLatin1Char('/') + storedName;
    QCOMPARE(FrmZelvano->gStRutaArchivo, path);
    QCOMPARE(readBytes(path), bytes);
    QCOMPARE(FrmZelvano->ByteDyArray, bytes);
    QCOMPARE(FrmZelvano->gStWebse, route == QLatin1String("http") ? m_url : m_folderRoute.path());
    QCOMPARE(FrmZelvano->_fileUploadName, storedName);

    const TPeticion &p = FrmZelvano->_MTOMClientObject->Peticion();
    QCOMPARE(p.Empresa, 1);
    QCOMPARE(p.Empleado, 1032456789);
    QCOMPARE(p.Caso, 1001);
    QCOMPARE(p.Tabla, kTable);
    const TPeticion fresh;
    QCOMPARE(p.Codigo, fresh.Codigo);
    QCOMPARE(p.Registro, fresh.Registro);
    QCOMPARE(p.Usuario, fresh.Usuario);
    QCOMPARE(p.Clave, fresh.Clave);

    QCOMPARE(m_shell.size(), 1);
    QCOMPARE(m_shell.first().operation, QStringLiteral("open"));
    QCOMPARE(m_shell.first().file, path);
    QVERIFY(m_shell.first().parameters.isEmpty());
    QCOMPARE(m_shell.first().owner, quintptr(FrmZelvano->winId()));
    QCOMPARE(m_shell.first().program, QStringLiteral("xdg-open"));
    QCOMPARE(m_shell.first().arguments, QStringList{path});

    if (route == QLatin1String("http")) {
        // The service saw the viewing's requests without any credentials.
        QFile log(env("ZELVANO_DOCSERVICE_REQUEST_LOG"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        int seen = 0;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            // Only the viewing's own requests: decisions of other tests in the run file and delete.
            const QString operation = entry.value(QLatin1String("Operacion")).toString();
            if (entry.value(QLatin1String("Empresa")).toInt() != 1 || entry.value(QLatin1String("Caso")).toInt() != 1001
                || (operation != QLatin1String("archivo") && operation != QLatin1String("nombre")))
                continue;
            ++seen;
            // Viewing goes under the host's service account, never the approver's.
            QCOMPARE(entry.value(QLatin1String("Usuario")).toString(), env("ZELVANO_DOCSERVICE_ACCOUNT_USER"));
        }
        QVERIFY(seen >= 2);
    }
    QFile::remove(path);
}

void tst_UZelvano::viewingTwiceSamePath()
{
    useRoute(QStringLiteral("http"));
    select(1002);
    put(QStringLiteral("http"), 1002, QStringLiteral("matricula.pdf"), "primera");
    FrmZelvano->SpdBttnDocumentosClick(FrmZelvano->SpdBttnDocumentos);
    const QString first = FrmZelvano->gStRutaArchivo;
    // The second document has the same name but other contents. The form must overwrite its
    // earlier copy, neither keeping the old bytes nor choosing a new file name.
    put(QStringLiteral("http"), 1002, QStringLiteral("matricula.pdf"), "segunda");
    FrmZelvano->SpdBttnDocumentosClick(FrmZelvano->SpdBttnDocumentos);
    QCOMPARE(FrmZelvano->gStRutaArchivo, first);
    QCOMPARE(readBytes(first), QByteArray("segunda"));
    QCOMPARE(m_shell.size(), 2);
    QCOMPARE(m_shell[0].file, m_shell[1].file);
}

void tst_UZelvano::noDocument_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("service over http") << "http";
    QTest::newRow("folder route") << "carpeta";
}

void tst_UZelvano::noDocument()
{
    QFETCH(QString, route);
    useRoute(route);
    select(1003);
    put(route, 1003, QString(), QByteArray());
    FrmZelvano->gStRutaArchivo = QStringLiteral("anterior");
    const QStringList before = QDir(integrationFolder()).entryList(QDir::Files);

    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QCOMPARE(m_errors, QStringList{QStringLiteral("No hay archivos adjuntos para esta persona.")});
    QCOMPARE(FrmZelvano->gStRutaArchivo, QStringLiteral("anterior"));
    QVERIFY(FrmZelvano->ByteDyArray.isEmpty());
    QCOMPARE(FrmZelvano->gStWebse, route == QLatin1String("http") ? m_url : m_folderRoute.path());
    QCOMPARE(QDir(integrationFolder()).entryList(QDir::Files), before);
    QVERIFY(m_shell.isEmpty());
}

void tst_UZelvano::unusableName()
{
    useRoute(QStringLiteral("carpeta"));
    select(1004);
    // A name of blanks only: nothing of it can name a file.
    put(QStringLiteral("carpeta"), 1004, QStringLiteral("   "), "contenido");
    FrmZelvano->gStRutaArchivo = QStringLiteral("anterior");
    const QStringList before = QDir(integrationFolder()).entryList(QDir::Files);
    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(QStringLiteral("El documento adjunto no tiene un nombre de archivo válido")),
             qPrintable(m_errors.first()));
    QCOMPARE(FrmZelvano->gStRutaArchivo, QStringLiteral("anterior"));
    QCOMPARE(QDir(integrationFolder()).entryList(QDir::Files), before);
    QVERIFY(m_shell.isEmpty());
}

void tst_UZelvano::programStoredNotOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the bytes end in a zero; without it the array would stop before
    // that zero and hold 3 bytes instead of 4.
    QTest::newRow("windows program") << "instalar.exe" << QByteArray("MZ\x90\x00", 4);
    QTest::newRow("windows script, trailing dot") << "abrir.vbs." << QByteArray("MsgBox 1");
    QTest::newRow("shell script") << "ver.sh" << QByteArray("#!/bin/sh\necho hola\n");
    QTest::newRow("desktop launcher") << "Documento.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n");
    // The name says document but the contents say program, so this row fails if only the extension
    // is looked at. The literal is split after \x7f because the E that follows would be read as
    // another hex digit. With the 56 zeros the array is 8 + 56 = 64 bytes long.
    QTest::newRow("program named as a document") << "informe.pdf" << QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8)
                                                                      + QByteArray(56, '\0');
}

void tst_UZelvano::programStoredNotOpened()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    useRoute(QStringLiteral("carpeta"));
    select(1002);
    put(QStringLiteral("carpeta"), 1002, name, bytes);
    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    const QString path = integrationFolder() + QLatin1Char('/') + name;
    QCOMPARE(FrmZelvano->gStRutaArchivo, path);
    QCOMPARE(readBytes(path), bytes);
    QVERIFY(m_shell.isEmpty());
    QCOMPARE(m_dialogs.size(), 1);
    QVERIFY(m_dialogs.first().contains(QStringLiteral("no se abre")));
    QFile::remove(path);
}

void tst_UZelvano::noOpenerNamesThePath_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("opened");
    QTest::newRow("document") << QByteArray("ZELVANO_SHELL_PROGRAM") << "document";
    QTest::newRow("mail log") << QByteArray("ZELVANO_TEXT_VIEWER") << "mail log";
}

// The opener really started, and missing: the approver is told where the
// file is instead of nothing happening.
void tst_UZelvano::noOpenerNamesThePath()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, opened);
    const QByteArray saved = qgetenv(variable);
    qputenv(variable, QByteArrayLiteral("/nonexistent/zelvano-opener --new-window"));
    TShell::SetRecorder({});
    const auto restore = qScopeGuard([&] {
        qputenv(variable, saved);
        TShell::SetRecorder([this](const TShellCall &call) { m_shell << call; });
    });

    QString path;
    if (opened == QLatin1String("document")) {
        useRoute(QStringLiteral("carpeta"));
        select(1001);
        put(QStringLiteral("carpeta"), 1001, QStringLiteral("certificado.pdf"), "%PDF-1.4 x");
        QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
        path = integrationFolder() + QStringLiteral("/certificado.pdf");
        QCOMPARE(FrmZelvano->gStRutaArchivo, path);
    } else {
        FrmZelvano->MostrarMailLog();
        path = m_drive.path() + QStringLiteral("/Velbor/Vevi/nm/wrk/MailLog.txt");
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QCOMPARE(m_dialogs.size(), 1);
    QVERIFY2(m_dialogs.first().startsWith(QStringLiteral("Ningún programa pudo abrir")), qPrintable(m_dialogs.first()));
    QVERIFY2(m_dialogs.first().endsWith(path), qPrintable(m_dialogs.first()));
    QFile::remove(integrationFolder() + QStringLiteral("/certificado.pdf"));
}

void tst_UZelvano::missingFolder()
{
    useRoute(QStringLiteral("carpeta"));
    select(1001);
    put(QStringLiteral("carpeta"), 1001, QStringLiteral("certificado.pdf"), "x");
    QVERIFY(QDir(integrationFolder()).removeRecursively());
    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
    QVERIFY(QDir(m_drive.path()).mkpath(QStringLiteral("Integracion")));
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(QStringLiteral("No se pudo escribir el archivo")), qPrintable(m_errors.first()));
    QVERIFY(m_shell.isEmpty());
}

void tst_UZelvano::editsShowTheirTextWhole_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("name");
    for (int percent : {100, 125})
        for (const TDBEdit *edit : FrmZelvano->findChildren<TDBEdit *>())
            QTest::addRow("%d%% %s", percent, qPrintable(edit->objectName())) << percent << edit->objectName();
}

// Every data-aware edit shows whole the longest text its field's format
// gives and every value the demo's requests hold, in the form's font and in
// one a quarter larger; and none runs into a neighbour or out of its panel.
void tst_UZelvano::editsShowTheirTextWhole()
{
    QFETCH(int, percent);
    QFETCH(QString, name);
    auto *edit = FrmZelvano->findChild<TDBEdit *>(name);
    QVERIFY(edit && edit->Field());
    FrmZelvano->setFont(fontAt(percent));
    const auto restore = qScopeGuard([] { FrmZelvano->setFont(FormFont()); });
    FrmZelvano->ShowGrid(false);
    QCoreApplication::processEvents();

    const QFontMetrics metrics(edit->font());
    QCOMPARE(QFontInfo(edit->font()).pixelSize(), QFontInfo(fontAt(percent)).pixelSize());
    QStringList texts;
    if (const QString longest = longestFormatText(*edit->Field(), metrics); !longest.isEmpty())
        texts << longest;
    SClientDataSet *ds = requests();
    for (ds->First(); !ds->Eof(); ds->Next())
        texts << edit->text();
    for (const QString &text : std::as_const(texts))
        QVERIFY2(metrics.horizontalAdvance(text) <= textRoom(edit),
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, %3 is %4 wide with room for %5")
                                .arg(text).arg(metrics.horizontalAdvance(text)).arg(name)
                                .arg(edit->width()).arg(textRoom(edit))));

    QWidget *parent = edit->parentWidget();
    QVERIFY(parent->rect().contains(edit->geometry()));
    for (const QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (other != edit && other->isVisibleTo(parent))
            QVERIFY2(!other->geometry().intersects(edit->geometry()),
                     qPrintable(name + QStringLiteral(" runs into ") + other->objectName()));
}

// A title wider than its column ends in an ellipsis instead of being cut
// where the column ends, and shows whole as the column's tooltip.
void tst_UZelvano::gridTitlesElided()
{
    FrmZelvano->ShowGrid(true);
    const auto detail = qScopeGuard([] { FrmZelvano->ShowGrid(false); });
    TVelborDBgrid *grid = FrmZelvano->DBGFrm;
    QHeaderView *header = grid->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    QCoreApplication::processEvents();
    int elided = 0;
    for (int column = 0; column < grid->Columns().size(); ++column) {
        const QString title = grid->ColumnTitle(column);
        const int width = header->sectionSize(column);
        if (header->fontMetrics().horizontalAdvance(title) <= width - 2 * margin)
            continue;
        ++elided;
        header->setOffsetToSectionPosition(column);
        QCoreApplication::processEvents();
        const QRect section(header->sectionViewportPosition(column), 0, width, header->height());
        // The label's room, short of the margins and the column's edge.
        const QRect label(section.left(), 0, width - 2 * margin, header->height());
        const QImage shown = header->viewport()->grab(label).toImage();
        header->resizeSection(column, width + header->fontMetrics().horizontalAdvance(title));
        QCoreApplication::processEvents();
        const QImage whole = header->viewport()->grab(label).toImage();
        header->resizeSection(column, width);
        QVERIFY2(shown != whole, qPrintable(QStringLiteral("\"%1\" is cut, not elided").arg(title)));

        QHelpEvent help(QEvent::ToolTip, section.center(), header->viewport()->mapToGlobal(section.center()));
        QCoreApplication::sendEvent(header->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), title);
        QToolTip::hideText();
    }
    header->setOffset(0);
    QVERIFY(elided > 0);
}

void tst_UZelvano::screenshot()
{
    select(1001);
    FrmZelvano->ShowGrid(false);
    QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled());
    QCoreApplication::processEvents();
    const QPixmap image = FrmZelvano->grab();
    QCOMPARE(image.size(), QSize(898, 655));
    const QString path = QStringLiteral(ZELVANO_SCREENSHOT_DIR) + QStringLiteral("/FrmZelvano.png");
    QVERIFY(image.save(path, "PNG"));
    FrmZelvano->ShowGrid(true);
    QVERIFY(FrmZelvano->grab().save(QStringLiteral(ZELVANO_SCREENSHOT_DIR) + QStringLiteral("/FrmZelvano-grilla.png"), "PNG"));
    FrmZelvano->ShowGrid(false);
}

// The form with a request in a font a quarter larger: the detail view grows
// with it, and the scroll area shows the rest.
void tst_UZelvano::screenshotLargerFont()
{
    select(1001);
    FrmZelvano->setFont(fontAt(125));
    const auto restore = qScopeGuard([] { FrmZelvano->setFont(FormFont()); });
    FrmZelvano->ShowGrid(false);
    QCoreApplication::processEvents();
    QVERIFY(FrmZelvano->ScBFrm->widget()->minimumWidth() > FrmZelvano->ScBFrm->viewport()->width());
    // On a screen that Qt scales, the pictures are named after its scale.
    const QString screen = FrmZelvano->devicePixelRatioF() == 1.0
        ? QString()
        : QStringLiteral("-pantalla-%1").arg(qRound(FrmZelvano->devicePixelRatioF() * 100));
    const QString base = QStringLiteral(ZELVANO_SCREENSHOT_DIR) + QStringLiteral("/FrmZelvano");
    QVERIFY(FrmZelvano->grab().save(base + screen + QStringLiteral("-125.png"), "PNG"));
    FrmZelvano->ShowGrid(true);
    QVERIFY(FrmZelvano->grab().save(base + QStringLiteral("-grilla") + screen + QStringLiteral("-125.png"), "PNG"));
    FrmZelvano->ShowGrid(false);
}

// Creates the application object that widgets need and runs the tests. The moc output is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(tst_UZelvano)
#include "tst_UZelvano.moc"
