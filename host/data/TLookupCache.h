#pragma once

// The lookups a data set's calculated fields make, kept per data set while it
// is open: a calculation asks the server once for each query text and set of
// parameter values, and later calculations with the same ones get the same
// rows back. The owning data set empties it at every open, close and post, so
// a calculation shows what the database held at the last of them.
//
// While a data set calculates a record, its cache answers the whole-result
// queries that other data sets on the same connection send (Scope); queries
// outside a calculation always go to the server.

#include "IAppServer.h"
#include "VelborDataExport.h"

#include <QHash>
#include <functional>

class SDCOMConnection;

class VELBORDATA_EXPORT TLookupCache
{
public:
    // Makes cache answer the lookups sent over connection until it ends;
    // scopes nest, the innermost answers.
    class Scope
    {
    public:
        Scope(TLookupCache &cache, const SDCOMConnection *connection);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        friend class TLookupCache;
        TLookupCache &m_cache;
        const SDCOMConnection *m_connection;
        Scope *m_outer;
    };

    // The cache of the calculation running on connection; nullptr outside one.
    static TLookupCache *Current(const SDCOMConnection *connection);

    // The whole result of the query: kept from an earlier ask, else fetched
    // and kept. A fetch that throws keeps nothing, so it is asked again.
    TDataPacket Get(const QString &provider, const QString &commandText, const TParamList &params,
                    const std::function<TDataPacket()> &fetch);
    void Clear() { m_packets.clear(); }

private:
    // Parameters match when name, declared type and value match exactly:
    // the value's own type counts, so 5 as a short and 5 as a double are two
    // lookups, as the server may read them differently.
    struct TKey
    {
        QString provider;
        QString commandText;
        TParamList params;
        bool operator==(const TKey &other) const;
    };
    friend size_t qHash(const TKey &key, size_t seed);

    QHash<TKey, TDataPacket> m_packets;
};
