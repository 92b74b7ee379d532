#pragma once

// The statement array that the application server's EjecutarSQL takes: the
// statement text, then one value for each parameter marker in the order in
// which the markers stand in the text. The caller names each value after its
// marker instead of counting positions; the names are checked against the
// markers of the text, so a value left out, one too many or one given twice
// is refused before anything reaches the server.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class IAppServer;

struct TNamedValue
{
    QString marker; // the marker's name, without the colon
    QVariant value;
};

// Every distinct marker of the text takes exactly one named value, in any
// order; names compare without regard to letter case, as parameter names do
// everywhere in the data access. A marker that stands several times in the
// text gets its value at each place. Throws Exception naming every mismatch.
QVariantList BuildStatementArray(const QString &text, const QList<TNamedValue> &values);

// Runs one statement array through the server's EjecutarSQL. Only the integer
// 1 reports a failure: it raises Exception with failure, a carriage return and
// the server's reason; what the server raises propagates unchanged.
void ExecuteStatement(IAppServer &server, const QVariantList &statement, const QString &failure);
