#pragma once

// The server's named providers: the query each one runs, the table its posted
// rows go to, and whether it runs the client's own query text instead.

#include "VZelvanoServerExport.h"

#include <QString>
#include <QStringList>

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
    // Lists the requests with what their calculated fields look up, beside
    // each request of its query (see kRequestLookupsHead in the source).
    bool requestLookups = false;
};

class VZELVANOSERVER_EXPORT TProviderCatalog
{
public:
    // nullptr for an unknown name; names compare without regard to case.
    static const TProviderDef *find(const QString &name);
    // Every provider's name, as the server offers them.
    static QStringList names();
    // The query a call of provider answers: its own text, or the client's
    // commandText where it takes one.
    static QString queryText(const TProviderDef &provider, const QString &commandText);
    // What the server runs for that query: the query itself, or for a
    // provider of the requests' lookups the query that adds them to it.
    static QString runText(const TProviderDef &provider, const QString &query);
};
