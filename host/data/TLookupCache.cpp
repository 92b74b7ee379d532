/*
 * Keeps query results by provider, text and parameters, and tells which cache answers at the
 * moment. A Scope puts itself on top of a chain held in g_innermost and takes itself off when it
 * ends; Current looks at the top of that chain only. Get then returns the kept packet or calls
 * fetch. Key equality is strict while the hash may be coarser, so values that compare equal must
 * also hash alike.
 */
#include "TLookupCache.h"

#include <QDateTime>
#include <bit>

namespace {

// The innermost scope; the data sets run on the user-interface thread only.
TLookupCache::Scope *g_innermost = nullptr;

// Exactly the same value: of the same type, and the same bits of a double or
// the same clock of a date-time, not only the same number or instant.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    if (a.isNull())
        return true;
    switch (a.metaType().id()) {
    case QMetaType::Double:
        // Compares bits, so 0.0 and -0.0 are two lookups, and a NaN matches itself where == would
        // fetch it again each time.
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        // == compares instants only: 12:00 UTC equals 13:00 at offset +01:00, yet the two send
        // different clock readings.
        return x == y && x.timeSpec() == y.timeSpec() && x.offsetFromUtc() == y.offsetFromUtc();
    }
    default:
        return a == b;
    }
}

size_t valueHash(const QVariant &value, size_t seed)
{
    if (value.isNull())
        return seed;
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return qHash(value.toLongLong(), seed);
    case QMetaType::Double:
        return qHash(std::bit_cast<quint64>(value.toDouble()), seed);
    case QMetaType::QString:
        return qHash(value.toString(), seed);
    case QMetaType::QDateTime:
        // The time spec and offset are not hashed; date-times that differ only there collide and
        // sameValue tells them apart.
        return qHash(value.toDateTime().toMSecsSinceEpoch(), seed);
    default:
        // Types not listed add nothing to the hash, which costs collisions but no wrong match.
        return seed;
    }
}

} // namespace

TLookupCache::Scope::Scope(TLookupCache &cache, const SDCOMConnection *connection)
    : m_cache(cache), m_connection(connection), m_outer(g_innermost)
{
    g_innermost = this;
}

TLookupCache::Scope::~Scope()
{
    // Restores the scope that was on top before, so scopes must end in the reverse order of their
    // creation, as local variables do.
    g_innermost = m_outer;
}

TLookupCache *TLookupCache::Current(const SDCOMConnection *connection)
{
    // Outer scopes are not searched: when the innermost one belongs to another connection the
    // answer is nullptr, even if an outer one would match.
    if (!g_innermost || g_innermost->m_connection != connection)
        return nullptr;
    return &g_innermost->m_cache;
}

TDataPacket TLookupCache::Get(const QString &provider, const QString &commandText, const TParamList &params,
                              const std::function<TDataPacket()> &fetch)
{
    const TKey key{provider, commandText, params};
    const auto kept = m_packets.constFind(key);
    if (kept != m_packets.cend())
        return kept.value();
    // The iterator kept is not used after this call, so fetch may itself add to m_packets.
    TDataPacket packet = fetch();
    m_packets.insert(key, packet);
    return packet;
}

bool TLookupCache::TKey::operator==(const TKey &other) const
{
    if (provider != other.provider || commandText != other.commandText || params.size() != other.params.size())
        return false;
    // Parameters are compared by position, so the same ones in another order make another key.
    for (qsizetype i = 0; i < params.size(); ++i) {
        const TParamValue &a = params.at(i);
        const TParamValue &b = other.params.at(i);
        if (a.name != b.name || a.type != b.type || !sameValue(a.value, b.value))
            return false;
    }
    return true;
}

size_t qHash(const TLookupCache::TKey &key, size_t seed)
{
    seed = qHashMulti(seed, key.provider, key.commandText);
    for (const TParamValue &param : key.params)
        seed = valueHash(param.value, qHashMulti(seed, param.name, int(param.type)));
    return seed;
}
