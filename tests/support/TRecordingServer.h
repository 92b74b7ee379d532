#pragma once

// The real application server, keeping a record of every call its client
// makes, in a form a table of expected statements can spell out: the
// provider or method, the text, and each parameter's name and type.

#include "TZelvanoServer.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TRecordedCall
{
    QString operation;    // "GetProviderNames", "GetRecords", "ApplyUpdate" or "Invoke"
    QString name;         // the provider, or the method
    QString text;         // the command text; EjecutarSQL: the statement; ApplyUpdate: the table
    QStringList params;   // "NAME type" in the order sent: parameters; EjecutarSQL: markers with
                          // the values' types; ApplyUpdate: the changed columns; other methods:
                          // "value type" of each element of their array
    int packet = 0;       // GetRecords: the rows asked for (-1: all)

    bool operator==(const TRecordedCall &other) const = default;
    QString describe() const;
};

class TRecordingServer : public TZelvanoServer
{
public:
    using TZelvanoServer::TZelvanoServer;

    QStringList AS_GetProviderNames() override;
    TDataPacket AS_GetRecords(const QString &provider, int count, bool reset, const QString &commandText,
                              const TParamList &params) override;
    void AS_ApplyUpdate(const QString &provider, const TRowUpdate &update) override;
    QVariant Invoke(const QString &method, QVariantList &args) override;

    // Every call so far, oldest first.
    const QList<TRecordedCall> &calls() const { return m_calls; }

private:
    QList<TRecordedCall> m_calls;
};
