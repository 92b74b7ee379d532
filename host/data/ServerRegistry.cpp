// The class registry: one table per process, keyed by class id, both
// identities compared without regard to case as the system's registry does.

#include "ServerRegistry.h"

#include "Exception.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct TServerClass
{
    QString progId;
    TServerFactory factory;
};

struct TRegistry
{
    QMutex mutex;
    QHash<QString, TServerClass> classes;   // by upper-case class id
};

TRegistry &registry()
{
    static TRegistry instance;
    return instance;
}

} // namespace

void RegisterServerClass(const QString &classId, const QString &progId, TServerFactory factory)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes.insert(classId.toUpper(), TServerClass{progId, std::move(factory)});
}

void UnregisterServerClass(const QString &classId)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes.remove(classId.toUpper());
}

std::unique_ptr<IAppServer> CreateRegisteredServer(const QString &classId, const QString &progId,
                                                   const TConnectionParams &params)
{
    TServerFactory factory;
    {
        TRegistry &r = registry();
        QMutexLocker lock(&r.mutex);
        auto it = r.classes.constFind(classId.toUpper());
        if (it == r.classes.constEnd()) {
            for (auto c = r.classes.constBegin(); c != r.classes.constEnd(); ++c) {
                if (!progId.isEmpty() && c->progId.compare(progId, Qt::CaseInsensitive) == 0) {
                    it = c;
                    break;
                }
            }
        }
        if (it == r.classes.constEnd())
            throw EDatabaseError(QStringLiteral("Clase no registrada: %1 (%2)").arg(classId, progId));
        factory = it->factory;
    }
    // Outside the lock: a factory may register further classes.
    std::unique_ptr<IAppServer> server = factory(params);
    if (!server)
        throw EDatabaseError(QStringLiteral("No se pudo crear el servidor %1").arg(progId));
    return server;
}
