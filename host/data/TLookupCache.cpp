#include "TLookupCache.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// The innermost scope; the data sets run on the user-interface thread only.
TLookupCache::Scope *g_innermost = nullptr;

} // namespace

TLookupCache::Scope::Scope(TLookupCache &cache, const SDCOMConnection *connection)
    : m_cache(cache), m_connection(connection), m_outer(g_innermost)
{
    g_innermost = this;
}

TLookupCache::Scope::~Scope()
{
    g_innermost = m_outer;
}

TLookupCache *TLookupCache::Current(const SDCOMConnection *connection)
{
    if (!g_innermost || g_innermost->m_connection != connection)
        return nullptr;
    return &g_innermost->m_cache;
}

TDataPacket TLookupCache::Get(const QString &provider, const QString &commandText, const TParamList &params,
                              const std::function<TDataPacket()> &fetch)
{
    const QByteArray key = keyOf(provider, commandText, params);
    const auto kept = m_packets.constFind(key);
    if (kept != m_packets.cend())
        return kept.value();
    TDataPacket packet = fetch();
    m_packets.insert(key, packet);
    return packet;
}

// Parameters match when name, declared type and value match exactly: the
// value is streamed with its own type, so 5 as a short and 5 as a double
// are two lookups, as the server may read them differently.
QByteArray TLookupCache::keyOf(const QString &provider, const QString &commandText, const TParamList &params)
{
    QByteArray key;
    QDataStream stream(&key, QIODevice::WriteOnly);
    stream << provider << commandText << qint32(params.size());
    for (const TParamValue &param : params)
        stream << param.name << qint32(param.type) << param.value;
    return key;
}
