#include "VZelvanoServer.h"

#include "ServerRegistry.h"
#include "TZelvanoServer.h"

void RegisterVZelvanoServer()
{
    RegisterServerClass(QStringLiteral("{5CD47C8C-FB6B-4F58-9498-BC0B13494370}"),
                        QStringLiteral("VZelvano.VZelvanoDmr"),
                        [](const TConnectionParams &params) -> std::unique_ptr<IAppServer> {
                            return std::make_unique<TZelvanoServer>(params);
                        });
}
