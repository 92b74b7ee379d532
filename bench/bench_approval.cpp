// One approval end to end, as the approver's click on Aprobar runs it: the
// checks, the filing in the document service (HTTP on loopback, the password
// checked by PAM there), the decision recorded through the application
// server on SQLite, the notice composed and sent to an SMTP server on
// loopback, the mail log, and the deletion of the document. Think time is
// left out: the confirmation is answered at once, and the credentials are
// accepted by a first approval that is not counted.
//
//   bench_approval [RUNS]      (default 20; one pending request per run)
//
// The program starts what it needs and stops it again: the document service
// (zelvano-docservice), the SMTP sink (tests/services/smtp_server.py serve)
// and PAM through pam_wrapper, for which it starts itself once more with the
// library preloaded. It prints the median time of an approval with its
// spread (fastest, slowest), and the median of each step with its share.
//
// The steps are told apart by what the click does that can be seen from
// outside it: the confirmation (end of the checks), the application
// server's operations (the first one after the confirmation starts the
// decision; reading the notice template starts the composition; the next
// one, the sender's mailbox, starts the sending), the text viewer asked to
// show the log (end of the sending and the log) and the click's return (end
// of the deletion). Writing the log is timed on its own and taken out of
// the sending.
//
// Beside Procesar stands the floor of its writes (RawDecision.h): the same
// three writes of an approval in one raw SQLite transaction, on as many
// other pending requests of the same database, and the ratio of the two
// medians. Each raw transaction runs in the approval's own round, between the
// viewing of the document and the click, so that both meet the process and
// the file system as an approval leaves them (caches cold after the document
// service's HTTP and PAM, the file system's journal busy with the files just
// written). Procesar called directly and the raw transaction, each back to
// back on further requests, are printed beside them: what an approval's
// surroundings add to both. The figures are printed as Markdown tables.

#include "BenchSupport.h"
#include "RawDecision.h"

#include "DZelvano.h"
#include "UCrearPrograma.h"
#include "UUsuario.h"
#include "UZelvano.h"

#include "Dialogs.h"
#include "HostGlobals.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TApplication.h"
#include "TBulkGenerator.h"
#include "TDatabaseLocation.h"
#include "TDocumentKey.h"
#include "TDocumentStore.h"
#include "TField.h"
#include "TShell.h"
#include "TZelvanoDatabase.h"
#include "TZelvanoServer.h"
#include "VZelvanoServer.h"
#include "WinPath.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const kUser = "jperez";
const char *const kPassword = "s3cret";
// The host's account on the document service, for reading and deleting.
const char *const kServiceUser = "zelvano-docs";
const char *const kServicePassword = "cuenta-de-servicio";
const char *const kSmtpUser = "bench@zelvano.test";
const char *const kSmtpPassword = "bench-clave";
constexpr double kApplicant = 1032456789;
constexpr double kResponsible = 79845123;
// The goal for Procesar against the floor of its writes.
constexpr double kProcessGoal = 1.5;

// Runs again with pam_wrapper preloaded and a PAM service of its own that
// accepts kUser and kServiceUser; the folder goes when the run ends. Once it
// runs so, the preload leaves its environment: pam_wrapper holds one of the
// machine's few config folders for each process it is loaded into, and of
// the programs it starts only the document service checks credentials.
void preloadPam(char **argv)
{
    if (qEnvironmentVariableIsSet("BENCH_APPROVAL_PAM_DIR")) {
        unsetenv("LD_PRELOAD");
        return;
    }
    char pattern[] = "/tmp/bench-approval-pam.XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir)
        benchFail(QStringLiteral("no temporary folder for PAM"));
    const QString root = QString::fromLocal8Bit(dir);
    QDir().mkpath(root + QStringLiteral("/services"));
    QFile passdb(root + QStringLiteral("/passdb"));
    if (!passdb.open(QIODevice::WriteOnly))
        benchFail(QStringLiteral("cannot write %1").arg(passdb.fileName()));
    passdb.write(QStringLiteral("QUENDARIS\\%1:%2:zelvano\n").arg(QLatin1String(kUser), QLatin1String(kPassword)).toUtf8());
    passdb.write(QStringLiteral("QUENDARIS\\%1:%2:zelvano\n")
                     .arg(QLatin1String(kServiceUser), QLatin1String(kServicePassword))
                     .toUtf8());
    passdb.close();
    for (const char *service : {"zelvano", "other"}) {
        QFile file(root + QStringLiteral("/services/") + QLatin1String(service));
        if (!file.open(QIODevice::WriteOnly))
            benchFail(QStringLiteral("cannot write %1").arg(file.fileName()));
        const QString module = QStringLiteral(PAM_WRAPPER_MODULE_DIR "/pam_matrix.so");
        file.write(QStringLiteral("auth required %1 passdb=%2\naccount required %1 passdb=%2\n")
                       .arg(module, passdb.fileName())
                       .toUtf8());
    }
    setenv("BENCH_APPROVAL_PAM_DIR", dir, 1);
    setenv("LD_PRELOAD", PAM_WRAPPER_PRELOAD, 1);
    if (PAM_WRAPPER_DISABLE_DEEPBIND) {
        // Debian 12's pam_wrapper reads the second name, later ones the first.
        setenv("PAM_WRAPPER_DISABLE_DEEPBIND", "1", 1);
        setenv("UID_WRAPPER_DISABLE_DEEPBIND", "1", 1);
    }
    setenv("PAM_WRAPPER", "1", 1);
    setenv("PAM_WRAPPER_SERVICE_DIR", qPrintable(root + QStringLiteral("/services")), 1);
    setenv("ZELVANO_PAM_SERVICE", "zelvano", 1);
    execv("/proc/self/exe", argv);
    benchFail(QStringLiteral("cannot start again with pam_wrapper"));
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        benchFail(QStringLiteral("no free port"));
    return probe.serverPort();
}

bool answers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

// A service ends with the benchmark however the benchmark ends (benchFail
// exits without unwinding, a signal may kill it): the kernel sends it SIGTERM,
// so that no service outlives it holding its output.
void endsWithThisProcess(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

void exec(IAppServer &server, const QString &sql, const QVariantList &values = {})
{
    QVariantList statement{sql};
    statement += values;
    QVariantList args{QVariant(statement), QVariant(), QString()};
    if (server.Invoke(QStringLiteral("EjecutarSQL"), args).toInt() == 1)
        benchFail(QStringLiteral("%1: %2").arg(sql, args[2].toString()));
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The marks of one approval, in nanoseconds from the click, and the server
// operations of its decision (Procesar).
struct Marks
{
    qint64 confirmed = -1, recording = -1, composing = -1, sending = -1, logShown = -1, done = -1;
    int recordingOperations = 0;
};

} // namespace

int main(int argc, char **argv)
{
    preloadPam(argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication qt(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    if (runs < 1)
        benchFail(QStringLiteral("RUNS must be at least 1"));

    QTemporaryDir work;
    const QDir root(work.path());
    const QString store = root.filePath(QStringLiteral("store"));
    root.mkpath(QStringLiteral("store/integracion"));

    // The services on loopback.
    const int smtpPort = freePort();
    QProcess smtp;
    smtp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endsWithThisProcess(smtp);
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZELVANO_SMTP_SCRIPT), QStringLiteral("serve"), root.filePath(QStringLiteral("smtp")),
                QString::number(smtpPort), QLatin1String(kSmtpUser), QLatin1String(kSmtpPassword)});
    // Its request log on standard error would mix with the figures.
    QProcess docservice;
    docservice.setStandardOutputFile(QProcess::nullDevice());
    docservice.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment underPam = QProcessEnvironment::systemEnvironment();
    underPam.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PAM_WRAPPER_PRELOAD));
    docservice.setProcessEnvironment(underPam);
    endsWithThisProcess(docservice);
    const QString readyFile = root.filePath(QStringLiteral("docservice.url"));
    docservice.start(QStringLiteral(ZELVANO_DOCSERVICE_PROGRAM),
                     {QStringLiteral("serve"), QStringLiteral("--store"), store, QStringLiteral("--port"),
                      QStringLiteral("0"), QStringLiteral("--ready-file"), readyFile, QStringLiteral("--filers"),
                      QLatin1String(kUser)});
    QString url;
    for (int i = 0; i < 100 && (url.isEmpty() || !answers(smtpPort)); ++i) {
        QThread::msleep(50);
        QFile file(readyFile);
        if (file.open(QIODevice::ReadOnly))
            url = QString::fromUtf8(file.readAll()).trimmed();
    }
    if (url.isEmpty() || !answers(smtpPort))
        benchFail(QStringLiteral("the document service or the SMTP server did not start"));

    // The database: the demo data and 4 RUNS + 1 pending requests of the bulk
    // generator, decided by AGOMEZ (Windows user kUser) for the same applicant:
    // the first RUNS + 1 approved through the form, the next RUNS by the raw
    // floor in the same rounds, RUNS by Procesar called directly and the last
    // RUNS by the raw floor back to back.
    const QString dbFile = root.filePath(QStringLiteral("bench.db"));
    const TDatabaseLocation location = TDatabaseLocation::sqlite(dbFile);
    TZelvanoDatabase::createSchema(location);
    TZelvanoDatabase::loadSeed(location);
    const int firstCase = TBulkGenerator::generate(location, 4 * runs + 1, 1);
    {
        TZelvanoServer server(location, 1);
        exec(server, QStringLiteral("UPDATE NM_TERET SET EST_SOLI = 'P', COD_EMPL = :E WHERE COD_EMPR = 1 AND CAS_CONT >= :C"),
             {kApplicant, firstCase});
        exec(server, QStringLiteral("UPDATE WF_NHTAR SET COD_RESP = :R, COD_EMPL = :E WHERE COD_EMPR = 1 AND CAS_CONT >= :C"),
             {kResponsible, kApplicant, firstCase});
        exec(server, QStringLiteral("UPDATE GN_USUAR SET USU_WIND = :W, USU_MBOX = :U, PAS_MBOX = :P WHERE COD_USUA = 'AGOMEZ'"),
             {QLatin1String(kUser), QLatin1String(kSmtpUser), QLatin1String(kSmtpPassword)});
        exec(server, QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = 1"), {url});
    }
    TDocumentStore documents(store, store + QStringLiteral("/integracion"));
    for (int i = 0; i <= runs; ++i)
        documents.PutUpload({1, qint32(kApplicant), firstCase + i, QStringLiteral("VNmRetce")},
                            QStringLiteral("soporte.pdf"), QByteArray(48 * 1024, 'x'));

    // Drive C: the integration folder, the mail log's folder, Textos.ini.
    root.mkpath(QStringLiteral("c/Integracion"));
    root.mkpath(QStringLiteral("c/Velbor/Vevi/nm/wrk"));
    root.mkpath(QStringLiteral("c/Velbor/Version"));
    {
        QFile ini(root.filePath(QStringLiteral("c/Velbor/Version/Textos.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            benchFail(QStringLiteral("cannot write Textos.ini"));
        const QString account = root.filePath(QStringLiteral("c/Velbor/Version/docservicio.cred"));
        ini.write(QStringLiteral("[CORREO]\r\nSERVIDOR=127.0.0.1\r\nPORT=%1\r\nUSEASSL=N\r\nUSEAEXCHANGE=N\r\n"
                                 "[DOCUMENTOS]\r\nCREDENCIALES=%2\r\n")
                      .arg(smtpPort)
                      .arg(account)
                      .toUtf8());
        QFile credentials(account);
        if (!credentials.open(QIODevice::WriteOnly)
            || !credentials.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            benchFail(QStringLiteral("cannot write %1").arg(account));
        credentials.write(QStringLiteral("%1:%2\n").arg(QLatin1String(kServiceUser), QLatin1String(kServicePassword)).toUtf8());
    }
    SetDriveRoot(u'C', root.filePath(QStringLiteral("c")));
    const QString mailLog = ResolveWindowsPath(QStringLiteral("C:\\Velbor\\Vevi\\nm\\wrk\\MailLog.txt"));

    // The module as the load creates it.
    RegisterVZelvanoServer();
    THostGlobals &g = Globals();
    g.gStProtocolo = QStringLiteral("SQLITE");
    g.gStAliasCnx = dbFile;
    g.gStCodiUsua = QStringLiteral("AGOMEZ");
    TApplication application;
    application.Tag = 1;
    QStringList errors;
    application.OnException = [&errors](const QString &message) { errors << message; };

    QElapsedTimer clock;
    Marks marks;
    SetDialogResponder([&](const TDialogRequest &request) {
        if (request.type != TMsgDlgType::mtConfirmation)
            errors << request.text;
        marks.confirmed = clock.nsecsElapsed();
        return int(mrYes);
    });
    TShell::SetRecorder([&](const TShellCall &call) {
        if (call.file.contains(QLatin1String("notepad")))
            marks.logShown = clock.nsecsElapsed();
    });
    CrearFormas();
    if (!errors.isEmpty())
        benchFail(errors.join(u'\n'));
    FrmUsuario->OnShow = [previous = FrmUsuario->OnShow](QObject *Sender) {
        previous(Sender);
        QTimer::singleShot(0, FrmUsuario, [] {
            FrmUsuario->EdtPass->setText(QLatin1String(kPassword));
            FrmUsuario->BitBtnAprobar->click();
        });
    };
    FrmZelvano->show();
    FrmZelvano->ShowGrid(false);
    auto &server = dynamic_cast<TZelvanoServer &>(FrmZelvano->DCOMCnction->AppServer());
    server.setFailureInjector([&](const QString &operation, const QString &detail) {
        if (marks.confirmed < 0)
            return;
        const qint64 now = clock.nsecsElapsed();
        if (marks.recording < 0)
            marks.recording = now;
        else if (operation == QLatin1String("GetRecords") && detail == QLatin1String("DtsPGnInfno"))
            marks.composing = now;
        else if (marks.composing >= 0 && marks.sending < 0)
            marks.sending = now;
        if (marks.composing < 0)
            ++marks.recordingOperations;
    });

    // The floor's requests, read before anything is timed.
    TRawDecision rawWrites(dbFile);
    std::vector<TRawDecision::TRequest> rawRequests, backToBackRequests;
    for (int i = 0; i < runs; ++i) {
        rawRequests.push_back(rawWrites.read(1, firstCase + runs + 1 + i));
        backToBackRequests.push_back(rawWrites.read(1, firstCase + 3 * runs + 1 + i));
    }
    SClientDataSet *requests = DtmZelvano->QryNmTeret;
    const auto goTo = [&](int caseNumber) {
        for (requests->First(); !requests->Eof() && DtmZelvano->QryNmTeretCAS_CONT->AsInteger() != caseNumber;)
            requests->Next();
        if (DtmZelvano->QryNmTeretCAS_CONT->AsInteger() != caseNumber)
            benchFail(QStringLiteral("request %1 not listed").arg(caseNumber));
    };

    std::vector<double> total, checks, filing, recording, composing, sending, deletion, floor;
    int recordingOperations = 0;
    for (int i = 0; i <= runs; ++i) {
        const int caseNumber = firstCase + i;
        goTo(caseNumber);
        FrmZelvano->SpdBttnDocumentos->click();
        if (i > 0) {
            QElapsedTimer timer;
            timer.start();
            rawWrites.approve(rawRequests[size_t(i - 1)], QStringLiteral("AGOMEZ"));
            floor.push_back(elapsedMs(timer));
        }

        marks = Marks();
        clock.start();
        FrmZelvano->BitBtnAprobar->click();
        marks.done = clock.nsecsElapsed();

        QFile log(mailLog);
        const QByteArray entry = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        if (!errors.isEmpty() || entry != "Correo Enviado Exitosamente\r\n")
            benchFail(QStringLiteral("approval of %1: %2 %3").arg(caseNumber).arg(errors.join(u'\n'), QString::fromLocal8Bit(entry)));
        if (marks.recording < 0 || marks.composing < 0 || marks.sending < 0 || marks.logShown < 0)
            benchFail(QStringLiteral("approval of %1: a step was not seen").arg(caseNumber));
        if (i == 0)
            continue;   // the one that asked for the credentials
        recordingOperations = marks.recordingOperations;
        total.push_back(ms(marks.done));
        checks.push_back(ms(marks.confirmed));
        filing.push_back(ms(marks.recording - marks.confirmed));
        recording.push_back(ms(marks.composing - marks.recording));
        composing.push_back(ms(marks.sending - marks.composing));
        sending.push_back(ms(marks.logShown - marks.sending));
        deletion.push_back(ms(marks.done - marks.logShown));
    }

    // Procesar called directly, back to back, the window still showing the
    // request; then the floor back to back.
    std::vector<double> direct, floorBackToBack;
    for (int i = 0; i < runs; ++i) {
        goTo(firstCase + 2 * runs + 1 + i);
        QElapsedTimer timer;
        timer.start();
        DtmZelvano->Procesar(QStringLiteral("A"));
        direct.push_back(elapsedMs(timer));
    }
    for (const TRawDecision::TRequest &request : backToBackRequests) {
        QElapsedTimer timer;
        timer.start();
        rawWrites.approve(request, QStringLiteral("AGOMEZ"));
        floorBackToBack.push_back(elapsedMs(timer));
    }

    // The log alone: created anew, one entry, closed, as the approval writes it.
    std::vector<double> logging;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QFile file(mailLog);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArrayLiteral("Correo Enviado Exitosamente\r\n"));
        file.close();
        logging.push_back(ms(t.nsecsElapsed()));
    }
    const double logMs = statOf(logging).median;
    for (double &s : sending)
        s = std::max(0.0, s - logMs);

    const TStat whole = statOf(total);
    std::printf("Approval end to end, %d runs on SQLite, services on loopback: median %s ms, fastest %s ms, "
                "slowest %s ms.\n\n", runs, qPrintable(formatMs(whole.median)), qPrintable(formatMs(whole.fastest)),
                qPrintable(formatMs(whole.slowest)));
    std::printf("| Step | Median ms | Share | Fastest ms | Slowest ms |\n| --- | --- | --- | --- | --- |\n");
    const auto row = [&](const char *name, const std::vector<double> &values) {
        const TStat s = statOf(values);
        std::printf("| %s | %s | %.1f%% | %s | %s |\n", name, qPrintable(formatMs(s.median)),
                    100.0 * s.median / whole.median, qPrintable(formatMs(s.fastest)), qPrintable(formatMs(s.slowest)));
    };
    row("checks (authorisation, viewing, confirmation)", checks);
    row("filing (read file, HTTP + PAM at the service)", filing);
    row("Procesar (decision, one server transaction)", recording);
    row("ArmarCorreo (notice template)", composing);
    row("sending (SMTP set-up, lookup, message)", sending);
    row("log (created, one entry, closed)", logging);
    row("deletion (local file, service copy)", deletion);

    const TStat process = statOf(recording), raw = statOf(floor);
    const double ratio = process.median / raw.median;
    std::printf("\nProcesar (%d server operations) beside the floor of its writes (withdrawal, request update, "
                "workflow row in one raw sqlite3 transaction, in the same rounds), %d runs each, ms: median (spread).\n\n",
                recordingOperations, runs);
    std::printf("| Procesar | Floor: raw transaction | Procesar / floor | Goal |\n| --- | --- | --- | --- |\n");
    std::printf("| %s | %s | %.2f | <= %.1f x: %s |\n", qPrintable(formatStat(process)), qPrintable(formatStat(raw)),
                ratio, kProcessGoal, ratio <= kProcessGoal ? "met" : "**not met**");
    const TStat called = statOf(direct), rawAlone = statOf(floorBackToBack);
    std::printf("\nThe same back to back, outside an approval (Procesar called directly, the window showing its "
                "request), ms: median (spread).\n\n");
    std::printf("| Procesar called directly | Floor back to back | Procesar / floor |\n| --- | --- | --- |\n");
    std::printf("| %s | %s | %.2f |\n", qPrintable(formatStat(called)), qPrintable(formatStat(rawAlone)),
                called.median / rawAlone.median);

    server.setFailureInjector({});
    TShell::SetRecorder({});
    SetDialogResponder({});
    gFrmPrograma = nullptr;
    application.FreeComponent(std::exchange(FrmZelvano, nullptr));
    application.FreeComponent(std::exchange(FrmUsuario, nullptr));
    application.FreeComponent(std::exchange(DtmZelvano, nullptr));
    stop(docservice);
    stop(smtp);
    QDir(qEnvironmentVariable("BENCH_APPROVAL_PAM_DIR")).removeRecursively();
    return 0;
}
