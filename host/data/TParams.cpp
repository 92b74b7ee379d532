// Parameter list of a data set.

#include "TParams.h"

#include "Exception.h"
#include "ParamMarkers.h"
#include "TParam.h"

#include <algorithm>

TParams::TParams() = default;
TParams::~TParams() = default;

// The list keeps ownership. Each item has its own heap allocation, so the pointer survives later
// CreateParam calls, but not Clear or RebuildFrom, which destroy the items.
TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_items) {
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name) const
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parámetro '%1' no encontrado").arg(name));
    return *p;
}

TParam &TParams::CreateParam(TFieldType dataType, const QString &name)
{
    if (TParam *existing = FindParam(name)) {
        // Converts the value already held, so this can throw; the parameter then keeps its old
        // type and value.
        existing->setDataType(dataType);
        return *existing;
    }
    m_items.push_back(std::make_unique<TParam>(name, dataType));
    return *m_items.back();
}

void TParams::Clear()
{
    m_items.clear();
}

void TParams::RebuildFrom(const QList<TParamMarker> &markers)
{
    // Built aside because FindParam below must still search the old list. With an old integer "b",
    // the markers a, B, A give "a" of unknown type and "B" as integer; the second A is skipped.
    std::vector<std::unique_ptr<TParam>> rebuilt;
    for (const TParamMarker &m : markers) {
        const bool seen = std::any_of(rebuilt.begin(), rebuilt.end(), [&](const auto &p) {
            return p->Name().compare(m.name, Qt::CaseInsensitive) == 0;
        });
        if (seen)
            continue;
        const TParam *old = FindParam(m.name);
        rebuilt.push_back(std::make_unique<TParam>(m.name, old ? old->DataType() : ftUnknown));
    }
    // Destroys the old parameters, even those whose names return, so pointers obtained earlier
    // must be looked up again.
    m_items = std::move(rebuilt);
}

TParamList TParams::ToParamList() const
{
    TParamList list;
    list.reserve(qsizetype(m_items.size()));
    for (const auto &p : m_items)
        list.append(p->ToParamValue());
    return list;
}
