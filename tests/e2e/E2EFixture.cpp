// The end-to-end tests' surroundings.

#include "E2EFixture.h"

#include "DocServiceAccount.h"

#include "DZelvano.h"
#include "Dialogs.h"
#include "Exception.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TComponent.h"
#include "TDBCheckBox.h"
#include "TDBMemo.h"
#include "TDocumentKey.h"
#include "TDocumentStore.h"
#include "TField.h"
#include "TFrmInfoP50.h"
#include "TShell.h"
#include "TVelborDBgrid.h"
#include "TZelvanoServer.h"
#include "UCrearPrograma.h"
#include "UHistorial.h"
#include "UUsuario.h"
#include "UZelvano.h"
#include "WinPath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kTable = QStringLiteral("VNmRetce");

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// A store opened directly on the folders named by the environment, so the fixture can place and
// inspect documents without sending a request to the service.
TDocumentStore serviceStore()
{
    return TDocumentStore(env("ZELVANO_DOCSERVICE_STORE"), env("ZELVANO_DOCSERVICE_INTEGRATION"));
}


// "<session>.json" and "<session>-<n>.json" of the SMTP server's records.
int recordId(const QString &fileName)
{
    // Both forms give the number before the first dash or dot: "12.json" and "12-3.json" yield 12.
    // A name that doesn't start with a number yields 0.
    return fileName.section(u'-', 0, 0).section(u'.', 0, 0).toInt();
}

// The highest number over both folders, or 0 when they hold no records. Connections count too, so
// a session that left no message still moves the number on.
int lastSmtpRecord()
{
    int last = 0;
    for (const char *folder : {"/connections", "/messages"})
        for (const QString &name : QDir(env("ZELVANO_SMTP_OUTPUT") + QLatin1String(folder)).entryList(QDir::Files))
            last = qMax(last, recordId(name));
    return last;
}

} // namespace

void E2EFixture::typeText(QWidget *widget, const QString &text)
{
    // The events carry key code 0 and only the character as text, so accented letters need no
    // keyboard mapping. sendEvent delivers at once, so the widget has handled the whole text on
    // return.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

E2EFixture::E2EFixture() = default;
E2EFixture::~E2EFixture() = default;

void E2EFixture::start()
{
    QFile urlFile(env("ZELVANO_DOCSERVICE_URL_FILE"));
    QVERIFY2(urlFile.open(QIODevice::ReadOnly), "run through ctest: the docservice fixture starts the service");
    m_url = QString::fromUtf8(urlFile.readAll()).trimmed();
    QVERIFY2(!env("ZELVANO_SMTP_OUTPUT").isEmpty(), "run through ctest: the smtp fixture starts the server");
    QVERIFY2(!env("PAM_WRAPPER_SERVICE_DIR").isEmpty(), "run through ctest: PAM is answered by pam_wrapper");
    // Records the first parameter of the call, or the file itself when the call has no parameters.
    // This recorder and the dialog responder capture the fixture, so finish() has to remove them
    // before the fixture goes away.
    TShell::SetRecorder([this](const TShellCall &call) { shellFiles << call.parameters.value(0, call.file); });
    SetDialogResponder([this](const TDialogRequest &request) { return confirm(request); });
}

void E2EFixture::finish()
{
    SetDialogResponder({});
    TShell::SetRecorder({});
}

// Writes the whole file anew, so a test can call it again to change port in the middle of a run.
// An empty port means the plain port from the environment.
void E2EFixture::writeTextos(const QString &port, const QString &moreLines)
{
    QFile ini(QDir(m_drive->path()).filePath(QStringLiteral("Velbor/Version/Textos.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The four values go in through one arg() call, which replaces the markers in a single pass,
    // so a percent sign inside a value is not taken for another marker. The extra lines follow
    // straight after the mail keys and so belong to that section unless they open a new one.
    ini.write(QStringLiteral("[CORREO]\r\nSERVIDOR=%1\r\nPORT=%2\r\nUSEASSL=N\r\nUSEAEXCHANGE=N\r\n%3%4")
                  .arg(env("ZELVANO_SMTP_HOST"), port.isEmpty() ? env("ZELVANO_SMTP_PORT_PLAIN") : port, moreLines,
                       DocServiceAccountSection() + m_documentSettings)
                  .toUtf8());
}

void E2EFixture::setUp(const QString &user, int company)
{
    m_company = company;
    errors.clear();
    messages.clear();
    confirmations.clear();
    credentialShows = 0;
    credentialUsers.clear();
    credentialPasswords.clear();
    passwordFocused = false;
    shellFiles.clear();
    m_confirmationAnswer = mrYes;
    m_steps.clear();
    m_duringConfirmation = {};
    m_duringCredentials = {};

    m_server.reset();
    if (QTest::currentTestFailed())
        return;
    m_reader = m_server.connect();
    exec(QStringLiteral("UPDATE GN_USUAR SET USU_WIND = :W WHERE COD_USUA IN ('AGOMEZ', 'HZUNIGA')"),
         {env("ZELVANO_TEST_WINDOWS_USER")});
    exec(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = :U, PAS_MBOX = :P"),
         {env("ZELVANO_SMTP_USER"), env("ZELVANO_SMTP_PASSWORD")});
    exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = :E"), {m_url, company});

    m_drive = std::make_unique<QTemporaryDir>();
    QVERIFY(m_drive->isValid());
    const QDir drive(m_drive->path());
    QVERIFY(drive.mkpath(QStringLiteral("Integracion")) && drive.mkpath(QStringLiteral("Velbor/Vevi/nm/wrk"))
            && drive.mkpath(QStringLiteral("Velbor/Version")));
    writeTextos();
    SetDriveRoot(u'C', m_drive->path());
    qputenv("ZELVANO_NOTAS_DIR", QFile::encodeName(m_drive->filePath(QStringLiteral("notas"))));

    m_firstMail = lastSmtpRecord() + 1;
    m_requestLogStart = QFileInfo(env("ZELVANO_DOCSERVICE_REQUEST_LOG")).size();

    Globals().gStCodiUsua = user;
    Globals().gStParHpv.clear();
    m_application = std::make_unique<TApplication>();
    m_application->Tag = company;
    m_application->OnException = [this](const QString &message) { errors << message; };
    CrearFormas();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QVERIFY(FrmZelvano && FrmUsuario && DtmZelvano->QryNmTeret->Active());

    const TNotifyEvent formShow = FrmUsuario->OnShow;
    FrmUsuario->OnShow = [this, formShow](QObject *Sender) {
        formShow(Sender);
        ++credentialShows;
        credentialUsers << FrmUsuario->EdtUsuario->text();
        credentialPasswords << FrmUsuario->EdtPass->text();
        passwordFocused = FrmUsuario->focusWidget() == FrmUsuario->EdtPass;
        if (const std::function<void()> action = std::exchange(m_duringCredentials, {}))
            QTimer::singleShot(0, FrmUsuario, action);
        QTimer::singleShot(0, FrmUsuario, [this] { nextCredentialStep(); });
    };

    FrmZelvano->show();
    FrmZelvano->ShowGrid(false);
    QVERIFY(QTest::qWaitForWindowExposed(FrmZelvano));
}

// Copes with a setUp() that stopped early, since the forms and the application are checked first.
// The forms are freed before the application that frees them, and each global is null before its
// form goes. The document settings are cleared here and not in setUp(), so a test can set them
// beforehand and have writeTextos() write them.
void E2EFixture::tearDown()
{
    if (FrmZelvano && FrmZelvano->DCOMCnction->Connected())
        formServer().setFailureInjector({});
    if (m_application) {
        gFrmPrograma = nullptr;
        m_application->FreeComponent(std::exchange(FrmZelvano, nullptr));
        m_application->FreeComponent(std::exchange(FrmUsuario, nullptr));
        m_application->FreeComponent(std::exchange(DtmZelvano, nullptr));
    }
    m_application.reset();
    m_reader.reset();
    m_drive.reset();
    m_documentSettings.clear();
}

// Only a confirmation with exactly Yes and No counts as a question; any other dialog is recorded
// as a message and answered with OK. The one-time action runs while the question is open, and the
// answer is read after it.
int E2EFixture::confirm(const TDialogRequest &request)
{
    if (request.type == TMsgDlgType::mtConfirmation && request.buttons == (mbYes | mbNo)) {
        confirmations << request.text;
        if (const std::function<void()> action = std::exchange(m_duringConfirmation, {}))
            action();
        return m_confirmationAnswer;
    }
    messages << request.text;
    return mrOk;
}

void E2EFixture::nextCredentialStep()
{
    if (!FrmUsuario->isVisible())
        return;
    if (m_steps.isEmpty()) {
        QTest::mouseClick(FrmUsuario->BitBtnRechazo, Qt::LeftButton);
        return;
    }
    const TCredentialStep step = m_steps.takeFirst();
    if (!step.user.isNull()) {
        FrmUsuario->EdtUsuario->clear();
        typeText(FrmUsuario->EdtUsuario, step.user);
    }
    if (!step.password.isNull()) {
        FrmUsuario->EdtPass->clear();
        typeText(FrmUsuario->EdtPass, step.password);
    }
    switch (step.button) {
    case TButton::Accept:
        QTest::mouseClick(FrmUsuario->BitBtnAprobar, Qt::LeftButton);
        break;
    case TButton::Enter:
        QTest::keyClick(FrmUsuario->EdtPass, Qt::Key_Return);
        break;
    case TButton::EnterOnUser:
        QTest::keyClick(FrmUsuario->EdtUsuario, Qt::Key_Return);
        break;
    case TButton::EnterOnCancel:
        FrmUsuario->BitBtnRechazo->setFocus();
        QTest::keyClick(FrmUsuario->BitBtnRechazo, Qt::Key_Return);
        break;
    case TButton::Cancel:
        QTest::mouseClick(FrmUsuario->BitBtnRechazo, Qt::LeftButton);
        break;
    case TButton::Escape:
        QTest::keyClick(FrmUsuario->EdtPass, Qt::Key_Escape);
        break;
    case TButton::EscapeOnUser:
        QTest::keyClick(FrmUsuario->EdtUsuario, Qt::Key_Escape);
        break;
    case TButton::CloseWindow:
        FrmUsuario->close();
        break;
    }
    // A refused logon leaves the dialog open for the next step.
    if (FrmUsuario->isVisible())
        QTimer::singleShot(0, FrmUsuario, [this] { nextCredentialStep(); });
}

void E2EFixture::addCompanySharingNumbers()
{
    m_server.addCompanySharingNumbers(*m_reader);
    FrmZelvano->Refresh();
}

void E2EFixture::switchCompany(int company, bool documentsInService)
{
    m_company = company;
    if (documentsInService)
        exec(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = :E"), {m_url, company});
    m_application->Tag = company;
}

void E2EFixture::refresh()
{
    FrmZelvano->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FrmZelvano));
    FrmZelvano->DBCheckBox1->setFocus();
    QTest::keyClick(FrmZelvano->DBCheckBox1, Qt::Key_F5);
}

TDocumentKey E2EFixture::keyOf(int employee, int caseNumber) const
{
    return TDocumentKey{m_company, employee, caseNumber, kTable};
}

void E2EFixture::select(int caseNumber)
{
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    for (requests->First(); !requests->Eof(); requests->Next())
        if (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() == caseNumber)
            return;
    QFAIL(qPrintable(QStringLiteral("no request %1").arg(caseNumber)));
}

void E2EFixture::view(int caseNumber, const QString &name, bool place)
{
    select(caseNumber);
    if (QTest::currentTestFailed())
        return;
    if (place)
        placeDocument(caseNumber, name, documentBytes(caseNumber));
    QTest::mouseClick(FrmZelvano->SpdBttnDocumentos, Qt::LeftButton);
}

void E2EFixture::placeDocument(int caseNumber, const QString &name, const QByteArray &bytes)
{
    const int employee =
        row(QStringLiteral("SELECT COD_EMPL FROM NM_TERET WHERE COD_EMPR = %1 AND CAS_CONT = %2").arg(m_company).arg(caseNumber))
            .value(QStringLiteral("COD_EMPL"))
            .toInt();
    TDocumentStore store = serviceStore();
    store.RemoveUpload(keyOf(employee, caseNumber));
    QDir(store.IntegrationFolder(keyOf(employee, caseNumber))).removeRecursively();
    if (!bytes.isNull())
        store.PutUpload(keyOf(employee, caseNumber), name, bytes);
}

void E2EFixture::typeReason(const QString &text)
{
    FrmZelvano->DBMMotRech->setFocus();
    typeText(FrmZelvano->DBMMotRech, text);
}

void E2EFixture::openHistory()
{
    FrmZelvano->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FrmZelvano));
    FrmZelvano->DBCheckBox1->setFocus();
    QTest::keyClick(FrmZelvano->DBCheckBox1, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(FrmZelvano->FrmHistorial->isVisible());
}

void E2EFixture::clickApprove()
{
    QVERIFY(FrmZelvano->BitBtnAprobar->isEnabled());
    QTest::mouseClick(FrmZelvano->BitBtnAprobar, Qt::LeftButton);
}

void E2EFixture::clickReject()
{
    QVERIFY(FrmZelvano->BitBtnRechazar->isEnabled());
    QTest::mouseClick(FrmZelvano->BitBtnRechazar, Qt::LeftButton);
}

void E2EFixture::decide(bool approve, const QString &reason)
{
    if (approve) {
        scriptCredentials({{qEnvironmentVariable("ZELVANO_TEST_WINDOWS_PASSWORD"), TButton::Accept, {}}});
        clickApprove();
    } else {
        typeReason(reason);
        clickReject();
    }
}

std::unique_ptr<SDCOMConnection> E2EFixture::connect() const
{
    return m_server.connect();
}

// Runs on the fixture's own connection, not the form's, as do rows() and row(), so what they read
// comes from the database and not from the form's dataset.
void E2EFixture::exec(const QString &sql, const QVariantList &values)
{
    m_server.exec(*m_reader, sql, values);
}

QList<QVariantMap> E2EFixture::rows(const QString &sql)
{
    return m_server.rows(*m_reader, sql);
}

QVariantMap E2EFixture::row(const QString &sql)
{
    return m_server.row(*m_reader, sql);
}

QString E2EFixture::mailLogPath() const
{
    return m_drive->filePath(QStringLiteral("Velbor/Vevi/nm/wrk/MailLog.txt"));
}

QByteArray E2EFixture::mailLog() const
{
    QFile file(mailLogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString E2EFixture::integrationFolder() const
{
    return m_drive->filePath(QStringLiteral("Integracion"));
}

QString E2EFixture::localDocument(const QString &name) const
{
    return integrationFolder() + u'/' + name;
}

bool E2EFixture::uploaded(int employee, int caseNumber) const
{
    return !serviceStore().UploadName(keyOf(employee, caseNumber)).isEmpty();
}

QByteArray E2EFixture::integrated(int employee, int caseNumber) const
{
    const QDir folder(serviceStore().IntegrationFolder(keyOf(employee, caseNumber)));
    const QStringList files = folder.entryList(QDir::Files);
    if (files.isEmpty())
        return {};
    QFile file(folder.filePath(files.first()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> E2EFixture::mails() const
{
    QList<std::pair<QString, QJsonObject>> found;
    const QDir dir(env("ZELVANO_SMTP_OUTPUT") + QStringLiteral("/messages"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        if (recordId(name) < m_firstMail)
            continue;
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found.append({name, QJsonDocument::fromJson(file.readAll()).object()});
    }
    // Sorted by number because the name order puts "10.json" before "9.json".
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return recordId(a.first) < recordId(b.first); });
    QList<QJsonObject> result;
    for (const auto &f : found)
        result.append(f.second);
    return result;
}

QList<QJsonObject> E2EFixture::serviceRequests(const QString &operation) const
{
    QFile file(env("ZELVANO_DOCSERVICE_REQUEST_LOG"));
    QList<QJsonObject> result;
    // Starts at the size noted in setUp(), so requests of earlier tests are left out.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_requestLogStart))
        return result;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        // An empty operation selects every entry. A line that doesn't parse becomes an empty
        // object and so never matches a named operation.
        if (operation.isEmpty() || entry.value(u"Operacion").toString() == operation)
            result.append(entry);
    }
    return result;
}

QStringList E2EFixture::historyRows()
{
    QAbstractItemModel *model = FrmZelvano->FrmHistorial->DBGHistorial->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column : {3, 5, 1, 2, 4})
            cells << model->index(row, column).data().toString().trimmed();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

int E2EFixture::progressWindows() const
{
    int count = 0;
    // Counts hidden windows as well as visible ones, so zero means that none exists any more.
    for (QWidget *widget : QApplication::allWidgets())
        count += qobject_cast<TFrmInfoP50 *>(widget) != nullptr;
    return count;
}

TZelvanoServer &E2EFixture::formServer()
{
    auto *server = dynamic_cast<TZelvanoServer *>(&FrmZelvano->DCOMCnction->AppServer());
    if (!server)
        throw Exception(QStringLiteral("la conexión del formulario no llega a TZelvanoServer"));
    return *server;
}

// Makes one matching operation fail, after which the same operation goes through again. The detail
// is compared as a prefix, so an empty one matches any. The flag is shared because the injector
// may be copied, and it is set before the throw. tearDown() removes the injector.
void E2EFixture::failAt(const QString &operation, const QString &detail, const QString &message)
{
    auto fired = std::make_shared<bool>(false);
    formServer().setFailureInjector([=](const QString &op, const QString &det) {
        if (!*fired && op == operation && det.startsWith(detail)) {
            *fired = true;
            throw EDatabaseError(message);
        }
    });
}

QByteArray E2EFixture::documentBytes(int caseNumber)
{
    return QStringLiteral("%PDF-1.4 soporte de la solicitud %1 – matrícula 050C\n").arg(caseNumber).toUtf8();
}
