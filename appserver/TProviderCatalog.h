#pragma once

// The server's named providers: the query each one runs, the table its posted
// rows go to, and whether it runs the client's own query text instead.

#include "VZelvanoServerExport.h"

#include <QString>

// Stands, in a provider's text, for the company the server answers for (the
// one the client's connection sent with the call); the server binds it itself
// and never takes it from the query's parameters.
inline constexpr char kConnectionCompanyMarker[] = "EMPRESA_CONEXION";

struct TProviderDef
{
    const char *name;
    const char *mainTable;   // empty: the provider stores nothing
    const char *text;        // its own query; for client-text providers the default
    bool clientText;         // runs the client's command text when one is sent
};

class VZELVANOSERVER_EXPORT TProviderCatalog
{
public:
    // nullptr for an unknown name; names compare without regard to case.
    static const TProviderDef *find(const QString &name);
};
