/*
 * Builds the run options in layers, a later one replacing an earlier: settings file, environment
 * (password), command line, then defaults for a version or module path still empty. Parse() first
 * takes --login out of the arguments, gives the rest to QCommandLineParser and then reads the file
 * through readIni(), whose map has lower-case "section/key" names. A key that is absent reads as
 * an empty string, which is what the defaults test for.
 */
#include "THostOptions.h"

#include "Exception.h"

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
    // The other arguments keep their order, because process() takes the first entry as the program
    // name.
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        if (arguments[k] != QLatin1String("--login")) {
            rest << arguments[k];
            continue;
        }
        // Both values must follow: with four arguments and --login at index 2, k + 2 is 4, past
        // the end.
        if (k + 2 >= arguments.size())
            throw Exception(QStringLiteral("--login espera un usuario y una empresa"));
        bool ok = false;
        options.loginUser = arguments[k + 1];
        options.loginCompany = arguments[k + 2].toInt(&ok);
        // The same company range as the login dialog offers.
        if (!ok || options.loginCompany < 1 || options.loginCompany > 32767 || options.loginUser->isEmpty())
            throw Exception(QStringLiteral("--login: usuario o empresa no válidos"));
        // Skips the two values; the loop's own step skips --login.
        k += 2;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the host application: logs in, loads the CZelvano module and embeds its window.\n"
        "  --login USER COMPANY    skip the login dialog"));
    parser.addHelpOption();
    const QCommandLineOption module(QStringLiteral("module"), QStringLiteral("The module library."), QStringLiteral("path"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Settings file (INI) with the load parameters."), QStringLiteral("file"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Run the actions of this file and quit."), QStringLiteral("file"));
    const QCommandLineOption protocolo(QStringLiteral("protocolo"), QStringLiteral("Load parameter 2."), QStringLiteral("text"));
    const QCommandLineOption alias(QStringLiteral("alias"), QStringLiteral("Load parameter 3, the connection alias."), QStringLiteral("text"));
    const QCommandLineOption servidor(QStringLiteral("servidor"), QStringLiteral("Load parameter 4."), QStringLiteral("text"));
    const QCommandLineOption usuario(QStringLiteral("usuario"), QStringLiteral("Load parameter 5."), QStringLiteral("text"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Load parameter 7 (default: the login company)."), QStringLiteral("text"));
    const QCommandLineOption filtro(QStringLiteral("filtro"), QStringLiteral("Load parameter 8, the filter parameter."), QStringLiteral("text"));
    const QCommandLineOption version(QStringLiteral("version-cliente"), QStringLiteral("Load parameter 9, \"version;date\"."), QStringLiteral("text"));
    parser.addOptions({module, settings, script, protocolo, alias, servidor, usuario, empresa, filtro, version});
    // Ends the process itself for --help or an unknown option, so what follows sees valid options
    // only.
    parser.process(rest);

    QHash<QString, QString> ini;
    if (parser.isSet(settings))
        ini = readIni(parser.value(settings));
    options.load.protocolo = ini.value(QStringLiteral("carga/protocolo"));
    options.load.aliasCnx = ini.value(QStringLiteral("carga/alias"));
    options.load.servidor = ini.value(QStringLiteral("carga/servidor"));
    options.load.usuario = ini.value(QStringLiteral("carga/usuario"));
    options.load.clave = ini.value(QStringLiteral("carga/clave"));
    options.empresa = ini.value(QStringLiteral("carga/empresa"));
    options.load.filtro = ini.value(QStringLiteral("carga/filtro"));
    options.load.version = ini.value(QStringLiteral("carga/version"));
    const QString settingsModule = ini.value(QStringLiteral("modulo/ruta"));
    // A variable that is set but empty still replaces the password of the file.
    if (qEnvironmentVariableIsSet("ZELVANO_HOST_CLAVE"))
        options.load.clave = qEnvironmentVariable("ZELVANO_HOST_CLAVE");

    // Tests isSet() and not the text, so that an option given as "" can blank a value of the file.
    const auto take = [&parser](const QCommandLineOption &option, QString &target) {
        if (parser.isSet(option))
            target = parser.value(option);
    };
    take(protocolo, options.load.protocolo);
    take(alias, options.load.aliasCnx);
    take(servidor, options.load.servidor);
    take(usuario, options.load.usuario);
    take(empresa, options.empresa);
    take(filtro, options.load.filtro);
    take(version, options.load.version);
    // Gives "version;yyyy-MM-dd", the form parameter 9 has.
    if (options.load.version.isEmpty())
        options.load.version = QCoreApplication::applicationVersion() + QLatin1Char(';')
            + QDate::currentDate().toString(Qt::ISODate);

    // Order of choice: --module, the file's modulo/ruta, then CZelvano.so beside the executable.
    options.modulePath = parser.isSet(module) ? parser.value(module) : settingsModule;
    if (options.modulePath.isEmpty())
        options.modulePath = QCoreApplication::applicationDirPath() + QStringLiteral("/CZelvano.so");
    take(script, options.scriptPath);
    return options;
}
