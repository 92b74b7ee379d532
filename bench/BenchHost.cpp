#include "BenchHost.h"

#include "BenchSupport.h"

#include "HostGlobals.h"
#include "TApplication.h"
#include "VZelvanoServer.h"

#include <QApplication>

namespace {

// Before the QApplication, which reads it.
int &onDisplay(int &argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

TBenchHost::TBenchHost(int &argc, char **argv)
    : m_qt(std::make_unique<QApplication>(onDisplay(argc), argv)),
      m_application(std::make_unique<TApplication>())
{
    RegisterVZelvanoServer();
    m_application->Tag = 1;
    m_application->OnException = [](const QString &message) { benchFail(message); };
    Globals().gStCodiUsua = QStringLiteral("AGOMEZ");
}

TBenchHost::~TBenchHost() = default;

QStringList TBenchHost::arguments() const
{
    return QCoreApplication::arguments();
}
