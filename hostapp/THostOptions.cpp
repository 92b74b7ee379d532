#include "THostOptions.h"

#include "Exception.h"
#include "QtSpanish.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// The settings file as the class library's INI reader sees it: "[section]"
// lines and "key=value" lines, the value taken as written (quotes and ";"
// included, since filter parameters and "version;date" hold them), blanks
// around it dropped; lines starting with ";" or "#" are comments.
QHash<QString, QString> readIni(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("No se puede leer el archivo de configuración %1: %2")
                            .arg(path, file.errorString()));
    QHash<QString, QString> values;
    QString section;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Sections and keys are lower-cased, so "[Carga]" with "Usuario = ana" is found as
            // "carga/usuario".
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // -1 is a line without "=", 0 one without a key; both are skipped.
        if (equals <= 0)
            continue;
        // The first "=" splits the line, so "filtro=A=1" gives the value "A=1". A repeated key
        // keeps its last value.
        values.insert(section + u'/' + line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

THostOptions THostOptions::Parse(const QStringList &arguments)
{
    THostOptions options;

    // "--login USER COMPANY" takes two values, which QCommandLineParser cannot.
    QStringList rest;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        if (arguments[k] != QLatin1String("--login")) {
            rest << arguments[k];
            continue;
        }
        if (k + 2 >= arguments.size())
            throw Exception(QStringLiteral("--login espera un usuario y una empresa"));
        bool ok = false;
        options.loginUser = arguments[k + 1];
        options.loginCompany = arguments[k + 2].toInt(&ok);
        if (!ok || options.loginCompany < 1 || options.loginCompany > 32767 || options.loginUser->isEmpty())
            throw Exception(QStringLiteral("--login: usuario o empresa no válidos"));
        k += 2;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Hace de aplicación anfitriona: inicia la sesión, carga el módulo CZelvano e incrusta su ventana.\n"
        "  --login USUARIO EMPRESA    sin el diálogo de inicio de sesión"));
    const QCommandLineOption help = HelpOption();
    parser.addOption(help);
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("La biblioteca del módulo."), QStringLiteral("ruta"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Archivo de configuración (INI) con los parámetros de carga."), QStringLiteral("archivo"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Ejecuta las acciones de este archivo y termina."), QStringLiteral("archivo"));
    const QCommandLineOption protocol(QStringLiteral("protocolo"), QStringLiteral("Parámetro de carga 2."), QStringLiteral("texto"));
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("Parámetro de carga 3, el alias de la conexión."), QStringLiteral("texto"));
    const QCommandLineOption server(QStringLiteral("servidor"), QStringLiteral("Parámetro de carga 4."), QStringLiteral("texto"));
    const QCommandLineOption user(QStringLiteral("usuario"), QStringLiteral("Parámetro de carga 5."), QStringLiteral("texto"));
    const QCommandLineOption company(QStringLiteral("empresa"), QStringLiteral("Parámetro de carga 7 (por omisión: la empresa de la sesión)."), QStringLiteral("texto"));
    const QCommandLineOption filter(QStringLiteral("filtro"), QStringLiteral("Parámetro de carga 8, el parámetro del filtro."), QStringLiteral("texto"));
    const QCommandLineOption version(QStringLiteral("version-cliente"), QStringLiteral("Parámetro de carga 9, \"versión;fecha\"."), QStringLiteral("texto"));
    parser.addOptions({module, settings, script, protocol, alias, server, user, company, filter, version});
    parser.process(rest);
    if (parser.isSet(help))
        parser.showHelp(0);

    QHash<QString, QString> ini;
    if (parser.isSet(settings))
        ini = readIni(parser.value(settings));
    options.load.protocol = ini.value(QStringLiteral("carga/protocolo"));
    options.load.connectionAlias = ini.value(QStringLiteral("carga/alias"));
    options.load.server = ini.value(QStringLiteral("carga/servidor"));
    options.load.user = ini.value(QStringLiteral("carga/usuario"));
    options.load.password = ini.value(QStringLiteral("carga/clave"));
    options.company = ini.value(QStringLiteral("carga/empresa"));
    options.load.filter = ini.value(QStringLiteral("carga/filtro"));
    options.load.version = ini.value(QStringLiteral("carga/version"));
    const QString settingsModule = ini.value(QStringLiteral("modulo/ruta"));
    if (qEnvironmentVariableIsSet("ZELVANO_HOST_CLAVE"))
        options.load.password = qEnvironmentVariable("ZELVANO_HOST_CLAVE");

    const auto take = [&parser](const QCommandLineOption &option, QString &target) {
        if (parser.isSet(option))
            target = parser.value(option);
    };
    take(protocol, options.load.protocol);
    take(alias, options.load.connectionAlias);
    take(server, options.load.server);
    take(user, options.load.user);
    take(company, options.company);
    take(filter, options.load.filter);
    take(version, options.load.version);
    if (options.load.version.isEmpty())
        options.load.version = QCoreApplication::applicationVersion() + QLatin1Char(';')
            + QDate::currentDate().toString(Qt::ISODate);

    options.modulePath = parser.isSet(module) ? parser.value(module) : settingsModule;
    if (options.modulePath.isEmpty())
        options.modulePath = QCoreApplication::applicationDirPath() + QStringLiteral("/CZelvano.so");
    take(script, options.scriptPath);
    return options;
}
