// zelvano-docservice: the document service, and the tool that puts a
// request's document in its store.
//
//   zelvano-docservice [serve] --store DIR [--integration DIR] [--listen ADDR] [--port N]
//                      [--tls-cert FILE --tls-key FILE] [--max-bytes N] [--ready-file FILE]
//                      [--request-log FILE] [--pam-service NAME] [--domain NAME]
//   zelvano-docservice put --store DIR --empresa N --empleado N --caso N --tabla NAME
//                      [--nombre NAME] [--max-bytes N] FILE
//
// "serve" listens on loopback (port 8750) unless told otherwise; --port 0
// picks a free port. Once listening it prints the URL on standard output and
// writes it to the ready file, then serves until SIGTERM or SIGINT. The
// filings go to DIR/integracion unless --integration is given. Logon settings
// come from the ZELVANO_PAM_* variables (TLogonSettings.h) and the options.

#include "Exception.h"
#include "TDocServer.h"
#include "TDocumentStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

struct Options
{
    QCommandLineOption store{QStringLiteral("store"), QStringLiteral("Carpeta de los documentos cargados."), QStringLiteral("dir")};
    QCommandLineOption integration{QStringLiteral("integration"), QStringLiteral("Carpeta de los documentos integrados."), QStringLiteral("dir")};
    QCommandLineOption listen{QStringLiteral("listen"), QStringLiteral("Dirección de escucha."), QStringLiteral("addr"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Puerto (0: uno libre)."), QStringLiteral("n"), QStringLiteral("8750")};
    QCommandLineOption tlsCert{QStringLiteral("tls-cert"), QStringLiteral("Certificado TLS (PEM)."), QStringLiteral("file")};
    QCommandLineOption tlsKey{QStringLiteral("tls-key"), QStringLiteral("Clave del certificado TLS (PEM)."), QStringLiteral("file")};
    QCommandLineOption maxBytes{QStringLiteral("max-bytes"), QStringLiteral("Tamaño máximo de un documento."), QStringLiteral("n"), QString::number(20 * 1024 * 1024)};
    QCommandLineOption readyFile{QStringLiteral("ready-file"), QStringLiteral("Archivo que recibe la URL al quedar listo."), QStringLiteral("file")};
    QCommandLineOption requestLog{QStringLiteral("request-log"), QStringLiteral("Registro de solicitudes (JSON por línea)."), QStringLiteral("file")};
    QCommandLineOption pamService{QStringLiteral("pam-service"), QStringLiteral("Servicio PAM del inicio de sesión."), QStringLiteral("name")};
    QCommandLineOption domain{QStringLiteral("domain"), QStringLiteral("Dominio de los usuarios."), QStringLiteral("name")};
    QCommandLineOption empresa{QStringLiteral("empresa"), QStringLiteral("Empresa (put)."), QStringLiteral("n")};
    QCommandLineOption empleado{QStringLiteral("empleado"), QStringLiteral("Empleado (put)."), QStringLiteral("n")};
    QCommandLineOption caso{QStringLiteral("caso"), QStringLiteral("Caso (put)."), QStringLiteral("n")};
    QCommandLineOption tabla{QStringLiteral("tabla"), QStringLiteral("Tabla (put)."), QStringLiteral("name")};
    QCommandLineOption nombre{QStringLiteral("nombre"), QStringLiteral("Nombre del documento (put)."), QStringLiteral("name")};
};

qint64 maxBytesOf(const QCommandLineParser &parser, const Options &options)
{
    bool ok = false;
    const qint64 value = parser.value(options.maxBytes).toLongLong(&ok);
    if (!ok || value <= 0)
        throw EConvertError(QStringLiteral("Tamaño máximo no válido: \"%1\".").arg(parser.value(options.maxBytes)));
    return value;
}

QString requiredValue(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    const QString value = parser.value(option);
    if (value.isEmpty())
        throw Exception(QStringLiteral("Falta la opción --%1.").arg(option.names().first()));
    return value;
}

int put(const QCommandLineParser &parser, const Options &options)
{
    const QStringList files = parser.positionalArguments().mid(1);
    if (files.size() != 1)
        throw Exception(QStringLiteral("put recibe un único archivo."));
    const QString store = requiredValue(parser, options.store);
    const TDocumentKey key = TDocumentKey::FromText(requiredValue(parser, options.empresa),
                                                    requiredValue(parser, options.empleado),
                                                    requiredValue(parser, options.caso),
                                                    requiredValue(parser, options.tabla));
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el archivo %1: %2").arg(file.fileName(), file.errorString()));
    if (file.size() > maxBytesOf(parser, options))
        throw Exception(QStringLiteral("El archivo %1 supera el tamaño máximo de %2 bytes.")
                            .arg(file.fileName(), parser.value(options.maxBytes)));
    const QString name = parser.isSet(options.nombre) ? parser.value(options.nombre) : QFileInfo(file).fileName();
    TDocumentStore documents = TDocumentStore::ForFolder(store);
    documents.PutUpload(key, name, file.readAll());
    std::printf("%s\n", qPrintable(QDir(documents.UploadFolder(key)).filePath(documents.UploadName(key))));
    return 0;
}

void writeReadyFile(const QString &path, const QString &url)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(url.toUtf8() + '\n') < 0 || !file.commit())
        throw EInOutError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, file.errorString()));
}

int serve(const QCommandLineParser &parser, const Options &options)
{
    TDocServerSettings settings;
    settings.UploadsRoot = requiredValue(parser, options.store);
    settings.IntegrationRoot = parser.isSet(options.integration)
                                   ? parser.value(options.integration)
                                   : QDir(settings.UploadsRoot).filePath(QStringLiteral("integracion"));
    settings.Address = parser.value(options.listen);
    bool ok = false;
    settings.Port = parser.value(options.port).toInt(&ok);
    if (!ok || settings.Port < 0 || settings.Port > 65535)
        throw EConvertError(QStringLiteral("Puerto no válido: \"%1\".").arg(parser.value(options.port)));
    settings.TlsCertificate = parser.value(options.tlsCert);
    settings.TlsKey = parser.value(options.tlsKey);
    settings.MaxBytes = maxBytesOf(parser, options);
    settings.ReadyFile = parser.value(options.readyFile);
    settings.RequestLog = parser.value(options.requestLog);
    settings.Logon = TLogonSettings::FromEnvironment();
    if (parser.isSet(options.pamService))
        settings.Logon.Service = parser.value(options.pamService);
    if (parser.isSet(options.domain))
        settings.Logon.Domain = parser.value(options.domain);
    if (!QFileInfo(settings.UploadsRoot).isDir())
        throw EInOutError(QStringLiteral("No se encuentra la carpeta de documentos %1.").arg(settings.UploadsRoot));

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
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Servicio de documentos de las solicitudes."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("orden"), QStringLiteral("serve (por omisión) o put ARCHIVO."));
    const Options options;
    parser.addOptions({options.store, options.integration, options.listen, options.port, options.tlsCert,
                       options.tlsKey, options.maxBytes, options.readyFile, options.requestLog,
                       options.pamService, options.domain, options.empresa, options.empleado, options.caso,
                       options.tabla, options.nombre});
    parser.process(app);
    try {
        const QString command = parser.positionalArguments().value(0, QStringLiteral("serve"));
        if (command == QLatin1String("put"))
            return put(parser, options);
        if (command == QLatin1String("serve"))
            return serve(parser, options);
        throw Exception(QStringLiteral("Orden desconocida: %1.").arg(command));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zelvano-docservice: %s\n", qPrintable(exceptionMessage(e)));
        return 1;
    }
}
