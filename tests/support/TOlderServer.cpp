// The application server without the request list's lookups.

#include "TOlderServer.h"

#include "Exception.h"

namespace {

const QString kUnknown = QStringLiteral("DtsPNmTeretCalc");

void refuseUnknown(const QString &provider)
{
    if (provider.compare(kUnknown, Qt::CaseInsensitive) == 0)
        throw EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(provider));
}

} // namespace

QStringList TOlderServer::AS_GetProviderNames()
{
    QStringList names = TRecordingServer::AS_GetProviderNames();
    names.removeIf([](const QString &name) { return name.compare(kUnknown, Qt::CaseInsensitive) == 0; });
    return names;
}

TDataPacket TOlderServer::AS_GetRecords(const QString &provider, int count, bool reset, const QString &commandText,
                                        const TParamList &params)
{
    refuseUnknown(provider);
    return TRecordingServer::AS_GetRecords(provider, count, reset, commandText, params);
}

void TOlderServer::AS_ApplyUpdate(const QString &provider, const TRowUpdate &update)
{
    refuseUnknown(provider);
    TRecordingServer::AS_ApplyUpdate(provider, update);
}
