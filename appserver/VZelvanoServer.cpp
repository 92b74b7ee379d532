/*
 * Gives the host's registry a factory whose every call makes a new TZelvanoServer, owned by the
 * caller, from the load parameters.
 */
#include "VZelvanoServer.h"

#include "ServerIdentity.h"
#include "ServerRegistry.h"
#include "TZelvanoServer.h"

void RegisterVZelvanoServer()
{
    RegisterServerClass(QString::fromUtf16(kServerGUID), QString::fromUtf16(kServerName),
                        [](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
                            return std::make_unique<TZelvanoServer>(params);
                        });
}
