#pragma once

// The parameters of a data set, one per distinct name, in the order in which
// they were declared or first met in the query text. Names compare without
// regard to case.

#include "IAppServer.h"
#include "TFieldType.h"
#include "VelborDataExport.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TParam;
struct TParamMarker;

class VELBORDATA_EXPORT TParams
{
public:
    TParams();
    ~TParams();
    TParams(const TParams &) = delete;
    TParams &operator=(const TParams &) = delete;

    int Count() const { return int(m_items.size()); }
    TParam &Items(int index) const { return *m_items.at(size_t(index)); }
    TParam *FindParam(const QString &name) const;
    // Throws EDatabaseError "Parámetro 'X' no encontrado".
    TParam &ParamByName(const QString &name) const;
    // Declares a parameter; an existing one of that name gets the new type.
    TParam &CreateParam(TFieldType dataType, const QString &name);
    void Clear();

    // Replaces the list by the markers of a statement text. A parameter
    // whose name was already there keeps its declared type; values start null.
    void RebuildFrom(const QList<TParamMarker> &markers);

    TParamList ToParamList() const;

private:
    std::vector<std::unique_ptr<TParam>> m_items;
};
