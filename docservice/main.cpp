// zelvano-docservice: the document service, and the tool that puts a
// request's document in its store.
//
//   zelvano-docservice [serve] --store DIR [--integration DIR] [--listen ADDR] [--port N]
//                      [--tls-cert FILE --tls-key FILE] [--max-bytes N] [--ready-file FILE]
//                      [--request-log FILE] [--pam-service NAME] [--domain NAME] [--config FILE]
//                      [--readers NAMES] [--filers NAMES]
//                      [--timeout S] [--max-connections N] [--max-connections-per-address N]
//                      [--parallel-documents N]
//   zelvano-docservice put --store DIR --empresa N --empleado N --caso N --tabla NAME
//                      [--nombre NAME] [--max-bytes N] FILE
//
// "serve" listens on loopback (port 8750) unless told otherwise, and on any
// other address only with --tls-cert and --tls-key; --port 0 picks a free
// port. Once listening it prints the URL on standard output and
// writes it to the ready file, then serves until SIGTERM or SIGINT. The
// filings go to DIR/integracion unless --integration is given. Every request's
// credentials are checked through PAM, whose settings come from the
// ZELVANO_PAM_* variables (TLogonSettings.h) and the options; then the
// account must be one that --readers (reading, deleting; default
// "zelvano-docs") or --filers (filing; default none) names, as accounts and
// "@group"s separated by commas (TAccessPolicy.h). The service removes what
// writers killed before they finished left in the store when it starts.
//
// Under load: --timeout bounds a connection's TLS handshake and request head
// together, and each read of a body (default 10 s); connections beyond
// --max-connections (256) or --max-connections-per-address (16) are closed
// at once; at most --parallel-documents (4) requests hold a document in
// memory at once.
//
// --config names a settings file whose [docservice] section gives any of the
// options by its long name ("port=8443", "store=/var/lib/..."); an option on
// the command line overrides the file.

#include "Exception.h"
#include "TAccessPolicy.h"
#include "TDocServer.h"
#include "TDocumentStore.h"
#include "QtSpanish.h"
#include "TIniFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <malloc.h>
#include <memory>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

struct Options
{
    QCommandLineOption store{QStringLiteral("store"), QStringLiteral("Carpeta de los documentos cargados."), QStringLiteral("carpeta")};
    QCommandLineOption integration{QStringLiteral("integration"), QStringLiteral("Carpeta de los documentos integrados."), QStringLiteral("carpeta")};
    QCommandLineOption listen{QStringLiteral("listen"), QStringLiteral("Dirección de escucha."), QStringLiteral("dirección"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Puerto (0: uno libre)."), QStringLiteral("n"), QStringLiteral("8750")};
    QCommandLineOption tlsCert{QStringLiteral("tls-cert"), QStringLiteral("Certificado TLS (PEM)."), QStringLiteral("archivo")};
    QCommandLineOption tlsKey{QStringLiteral("tls-key"), QStringLiteral("Clave del certificado TLS (PEM)."), QStringLiteral("archivo")};
    QCommandLineOption maxBytes{QStringLiteral("max-bytes"), QStringLiteral("Tamaño máximo de un documento."), QStringLiteral("n"), QString::number(20 * 1024 * 1024)};
    QCommandLineOption readyFile{QStringLiteral("ready-file"), QStringLiteral("Archivo que recibe la URL al quedar listo."), QStringLiteral("archivo")};
    QCommandLineOption requestLog{QStringLiteral("request-log"), QStringLiteral("Registro de solicitudes (JSON por línea)."), QStringLiteral("archivo")};
    QCommandLineOption pamService{QStringLiteral("pam-service"), QStringLiteral("Servicio PAM del inicio de sesión."), QStringLiteral("nombre")};
    QCommandLineOption domain{QStringLiteral("domain"), QStringLiteral("Dominio de los usuarios."), QStringLiteral("nombre")};
    QCommandLineOption company{QStringLiteral("empresa"), QStringLiteral("Empresa (put)."), QStringLiteral("n")};
    QCommandLineOption employee{QStringLiteral("empleado"), QStringLiteral("Empleado (put)."), QStringLiteral("n")};
    QCommandLineOption caseNumber{QStringLiteral("caso"), QStringLiteral("Caso (put)."), QStringLiteral("n")};
    QCommandLineOption table{QStringLiteral("tabla"), QStringLiteral("Tabla (put)."), QStringLiteral("nombre")};
    QCommandLineOption name{QStringLiteral("nombre"), QStringLiteral("Nombre del documento (put)."), QStringLiteral("nombre")};
    QCommandLineOption readers{QStringLiteral("readers"), QStringLiteral("Cuentas y grupos (@grupo) que leen y borran documentos."), QStringLiteral("nombres")};
    QCommandLineOption filers{QStringLiteral("filers"), QStringLiteral("Cuentas y grupos (@grupo) que integran documentos."), QStringLiteral("nombres")};
    QCommandLineOption timeout{QStringLiteral("timeout"), QStringLiteral("Segundos para el encabezado de una solicitud y para cada lectura."), QStringLiteral("s"), QStringLiteral("10")};
    QCommandLineOption maxConnections{QStringLiteral("max-connections"), QStringLiteral("Conexiones a la vez."), QStringLiteral("n"), QStringLiteral("256")};
    QCommandLineOption maxConnectionsPerAddress{QStringLiteral("max-connections-per-address"), QStringLiteral("Conexiones a la vez desde una dirección."), QStringLiteral("n"), QStringLiteral("16")};
    QCommandLineOption parallelDocuments{QStringLiteral("parallel-documents"), QStringLiteral("Documentos en memoria a la vez."), QStringLiteral("n"), QStringLiteral("4")};
    QCommandLineOption config{QStringLiteral("config"), QStringLiteral("Archivo de configuración (sección [docservice])."), QStringLiteral("archivo")};
};

// The options' values: the command line, else the settings file, else the
// option's default.
class OptionValues
{
public:
    // Keeps a reference to the parser, which must outlive this object and have processed the
    // arguments already. A --config that names no file is an error, so a mistyped path does not
    // quietly start the service on defaults.
    OptionValues(const QCommandLineParser &parser, const QCommandLineOption &config) : m_parser(parser)
    {
        if (!parser.isSet(config))
            return;
        const QString path = parser.value(config);
        if (!QFileInfo(path).isFile())
            throw EInOutError(QStringLiteral("No se encuentra el archivo de configuración %1.").arg(path));
        m_file = std::make_unique<TIniFile>(path);
    }

    // True when the option was given in either place; a built-in default does not count. Callers
    // use it where an absent option must leave another value standing.
    bool isSet(const QCommandLineOption &option) const { return !fromFile(option).isNull() || m_parser.isSet(option); }

    // With port=8443 in the file, the result is 8443 when --port is absent and 9000 with --port
    // 9000. With neither, the parser returns the option's default, "8750".
    QString value(const QCommandLineOption &option) const
    {
        if (m_parser.isSet(option))
            return m_parser.value(option);
        const QString configured = fromFile(option);
        return configured.isNull() ? m_parser.value(option) : configured;
    }

    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

private:
    // A null string means "not configured" and is what value() and isSet() test for; it is also
    // the result when no --config was given. The key is the option's first name, so renaming an
    // option also renames its key in the file.
    QString fromFile(const QCommandLineOption &option) const
    {
        return m_file ? m_file->ReadString(QStringLiteral("docservice"), option.names().first(), QString()) : QString();
    }

    const QCommandLineParser &m_parser;
    std::unique_ptr<TIniFile> m_file;
};

// A whole number in [1, max] or the option's refusal.
int positiveOf(const OptionValues &values, const QCommandLineOption &option, int max)
{
    bool ok = false;
    const int value = values.value(option).toInt(&ok);
    if (!ok || value < 1 || value > max)
        throw EConvertError(QStringLiteral("Valor no válido de --%1: \"%2\".")
                                .arg(option.names().first(), values.value(option)));
    return value;
}

// Shared by put and serve, so both apply the same rule: a whole number above zero. "0", "-5" and
// "20M" are all rejected.
qint64 maxBytesOf(const OptionValues &values, const Options &options)
{
    bool ok = false;
    const qint64 value = values.value(options.maxBytes).toLongLong(&ok);
    if (!ok || value <= 0)
        throw EConvertError(QStringLiteral("Tamaño máximo no válido: \"%1\".").arg(values.value(options.maxBytes)));
    return value;
}

// An option given with an empty value counts as missing.
QString requiredValue(const OptionValues &values, const QCommandLineOption &option)
{
    const QString value = values.value(option);
    if (value.isEmpty())
        throw Exception(QStringLiteral("Falta la opción --%1.").arg(option.names().first()));
    return value;
}

int put(const OptionValues &values, const Options &options)
{
    const QStringList files = values.positionalArguments().mid(1);
    if (files.size() != 1)
        throw Exception(QStringLiteral("put recibe un único archivo."));
    const QString store = requiredValue(values, options.store);
    const TDocumentKey key = TDocumentKey::FromText(requiredValue(values, options.company),
                                                    requiredValue(values, options.employee),
                                                    requiredValue(values, options.caseNumber),
                                                    requiredValue(values, options.table));
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el archivo %1: %2").arg(file.fileName(), file.errorString()));
    if (file.size() > maxBytesOf(values, options))
        throw Exception(QStringLiteral("El archivo %1 supera el tamaño máximo de %2 bytes.")
                            .arg(file.fileName(), values.value(options.maxBytes)));
    const QString name = values.isSet(options.name) ? values.value(options.name) : QFileInfo(file).fileName();
    TDocumentStore documents = TDocumentStore::ForFolder(store);
    documents.PutUpload(key, name, file.readAll());
    std::printf("%s\n", qPrintable(QDir(documents.UploadFolder(key)).filePath(documents.UploadName(key))));
    return 0;
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a process waiting for
// the file does not read half a URL. The conditions run in order and stop at the first failure,
// and an uncommitted file is discarded.
void writeReadyFile(const QString &path, const QString &url)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(url.toUtf8() + '\n') < 0 || !file.commit())
        throw EInOutError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, file.errorString()));
}

int serve(const OptionValues &values, const Options &options)
{
    TDocServerSettings settings;
    settings.UploadsRoot = requiredValue(values, options.store);
    settings.IntegrationRoot = values.isSet(options.integration)
                                   ? values.value(options.integration)
                                   : QDir(settings.UploadsRoot).filePath(QStringLiteral("integracion"));
    settings.Address = values.value(options.listen);
    bool ok = false;
    settings.Port = values.value(options.port).toInt(&ok);
    if (!ok || settings.Port < 0 || settings.Port > 65535)
        throw EConvertError(QStringLiteral("Puerto no válido: \"%1\".").arg(values.value(options.port)));
    settings.TlsCertificate = values.value(options.tlsCert);
    settings.TlsKey = values.value(options.tlsKey);
    settings.MaxBytes = maxBytesOf(values, options);
    settings.ReadyFile = values.value(options.readyFile);
    settings.RequestLog = values.value(options.requestLog);
    settings.Timeout = std::chrono::seconds(positiveOf(values, options.timeout, 3600));
    settings.MaxConnections = positiveOf(values, options.maxConnections, 65536);
    settings.MaxConnectionsPerAddress = positiveOf(values, options.maxConnectionsPerAddress, 65536);
    settings.ParallelDocuments = positiveOf(values, options.parallelDocuments, 1024);
    settings.Logon = TLogonSettings::FromEnvironment();
    if (values.isSet(options.pamService))
        settings.Logon.Service = values.value(options.pamService);
    if (values.isSet(options.domain))
        settings.Logon.Domain = values.value(options.domain);
    if (values.isSet(options.readers))
        settings.Readers = TAccessPolicy::Names(values.value(options.readers));
    settings.Filers = TAccessPolicy::Names(values.value(options.filers));
    if (!QFileInfo(settings.UploadsRoot).isDir())
        throw EInOutError(QStringLiteral("No se encuentra la carpeta de documentos %1.").arg(settings.UploadsRoot));
    TDocumentStore(settings.UploadsRoot, settings.IntegrationRoot).RemoveLeftovers();

    // A document's buffer is mapped on its own and given back to the system
    // when the request ends (glibc would otherwise raise the threshold after
    // the first one and keep the memory in its heaps), and the connections'
    // threads share a few heaps rather than one each.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 4);

    // The signals are taken by one thread (the server's workers inherit the
    // mask), which stops the server: no work inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TDocServer server(settings);
    const QString url = server.Bind();
    std::thread([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    }).detach();
    if (!settings.ReadyFile.isEmpty())
        writeReadyFile(settings.ReadyFile, url);
    std::printf("zelvano-docservice escuchando en %s\n", qPrintable(url));
    std::fflush(stdout);
    server.Run();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvano-docservice"));
    InstallQtSpanish(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Servicio de documentos de las solicitudes."));
    const QCommandLineOption help = HelpOption();
    parser.addOption(help);
    parser.addPositionalArgument(QStringLiteral("orden"), QStringLiteral("serve (por omisión) o put ARCHIVO."));
    const Options options;
    parser.addOptions({options.store, options.integration, options.listen, options.port, options.tlsCert,
                       options.tlsKey, options.maxBytes, options.readyFile, options.requestLog,
                       options.pamService, options.domain, options.company, options.employee, options.caseNumber,
                       options.table, options.name, options.readers, options.filers, options.config, options.timeout, options.maxConnections,
                       options.maxConnectionsPerAddress, options.parallelDocuments});
    parser.process(app);
    if (parser.isSet(help))
        parser.showHelp(0);
    try {
        const OptionValues values(parser, options.config);
        const QString command = parser.positionalArguments().value(0, QStringLiteral("serve"));
        if (command == QLatin1String("put"))
            return put(values, options);
        if (command == QLatin1String("serve"))
            return serve(values, options);
        throw Exception(QStringLiteral("Orden desconocida: %1.").arg(command));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zelvano-docservice: %s\n", qPrintable(exceptionMessage(e)));
        return 1;
    }
}
