/*
 * Reports a named point to the observer first and fails it afterwards if the environment lists its
 * name, so a recorded order of steps includes the step that was made to fail.
 */
#include "TestPoint.h"

#include "Exception.h"

#include <QString>
#include <QStringList>

namespace {

TTestPointObserver &observer()
{
    static TTestPointObserver instance;
    return instance;
}

} // namespace

void TestPoint(const char *name)
{
    if (observer())
        observer()(name);
    // Read again at each call, so a test can change the list between two loads.
    const QString failing = qEnvironmentVariable("ZELVANO_TEST_FAIL");
    if (failing.isEmpty())
        return;
    const QString point = QString::fromLatin1(name);
    if (failing.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(point))
        throw Exception(QStringLiteral("Fallo de prueba en %1").arg(point));
}

void SetTestPointObserver(TTestPointObserver observer_)
{
    observer() = std::move(observer_);
}
