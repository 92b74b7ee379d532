// zelvano-recordatorios: mails each responsible, once a day at most, the list
// of their pending requests that have waited more than the days of section
// RECORDATORIOS of Textos.ini (TReminderRun). Run daily by its systemd timer.

#include "Exception.h"
#include "TReminderOptions.h"
#include "TReminderRun.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    TReminderOptions options;
    try {
        options = TReminderOptions::Parse(app.arguments().mid(1));
    } catch (const std::exception &e) {
        err << "zelvano-recordatorios: " << exceptionMessage(e) << "\n" << TReminderOptions::Usage();
        return 2;
    }
    if (options.help) {
        out << TReminderOptions::Usage();
        return 0;
    }
    try {
        return TReminderRun::Run(options, out, err);
    } catch (const std::exception &e) {
        out.flush();
        err << "zelvano-recordatorios: " << exceptionMessage(e) << "\n";
        return TReminderRun::kFailed;
    }
}
