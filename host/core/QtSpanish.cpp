#include "QtSpanish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

void InstallQtSpanish(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QLocale(QLocale::Spanish, QLocale::Colombia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         folder)) {
        QCoreApplication::installTranslator(translator);
        return;
    }
    std::fprintf(stderr, "%s: faltan las traducciones de Qt al español en %s (paquete qt6-translations-l10n); "
                         "los textos propios de Qt quedan en inglés\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(folder));
}

QCommandLineOption HelpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Muestra esta ayuda."));
}
