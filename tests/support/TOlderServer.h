#pragma once

// The real application server as one from before the request list with its
// lookups' values: it does not offer DtsPNmTeretCalc and answers a call of
// it as a provider it does not know. Every call is recorded, as
// TRecordingServer records them.

#include "TRecordingServer.h"

class TOlderServer : public TRecordingServer
{
public:
    using TRecordingServer::TRecordingServer;

    QStringList AS_GetProviderNames() override;
    TDataPacket AS_GetRecords(const QString &provider, int count, bool reset, const QString &commandText,
                              const TParamList &params) override;
    void AS_ApplyUpdate(const QString &provider, const TRowUpdate &update) override;
};
