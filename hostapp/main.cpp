// zelvano-host: the demo host application. It logs the user in, creates the
// application object, registers the module's application server, loads the
// CZelvano module by path and embeds its window; with --script it runs a
// script of actions without a person and prints what it observes.

#include "Exception.h"
#include "HostGlobals.h"
#include "QtSpanish.h"
#include "TApplication.h"
#include "TComponent.h"
#include "THostApplication.h"
#include "THostOptions.h"
#include "THostWindow.h"
#include "TLoginDialog.h"
#include "TModuleLibrary.h"
#include "TScriptRunner.h"
#include "VZelvanoServer.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Without a display the host runs on the offscreen platform.
void chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char **argv)
{
    chooseOffscreenWithoutDisplay();
    THostApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvano-host"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVANO_VERSION));
    InstallQtSpanish(qtApplication);

    THostOptions options;
    try {
        options = THostOptions::Parse(QApplication::arguments());
    } catch (const Exception &e) {
        std::fprintf(stderr, "zelvano-host: %s\n", e.what());
        return 2;
    }
    const bool scripted = !options.scriptPath.isEmpty();

    TApplication application;
    application.Title = QStringLiteral("Velbor");
    RegisterVZelvanoServer();

    if (options.loginUser) {
        Globals().gStCodiUsua = *options.loginUser;
        application.Tag = options.loginCompany;
    } else {
        TLoginDialog login;
        if (login.exec() != QDialog::Accepted)
            return 0;
        Globals().gStCodiUsua = login.UserCode();
        application.Tag = login.Company();
    }
    TLoadTexts load = options.load;
    load.company = options.company.isEmpty() ? QString::number(application.Tag) : options.company;

    std::unique_ptr<TModuleLibrary> module;
    try {
        module = std::make_unique<TModuleLibrary>(options.modulePath);
    } catch (const Exception &e) {
        std::fprintf(stderr, "zelvano-host: %s\n", e.what());
        return 1;
    }
    print(QStringLiteral("host: user %1, company %2, module %3, platform %4")
              .arg(Globals().gStCodiUsua).arg(application.Tag).arg(module->Path(), QApplication::platformName()));

    THostWindow window(*module, load, print);
    window.show();

    if (scripted) {
        TScriptRunner runner(window, print);
        int status = 0;
        QTimer::singleShot(0, &window, [&] {
            status = runner.Run(options.scriptPath);
            window.Unload();
            QApplication::exit(status);
        });
        return QApplication::exec();
    }

    window.Load();
    window.ReportIdentity();
    return QApplication::exec();
}
