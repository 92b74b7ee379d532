#include "StatementArray.h"

#include "Exception.h"
#include "IAppServer.h"
#include "ParamMarkers.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

// Marker names match in any letter case: each is compared by its folded form.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// The distinct marker names of the text, in the order of their first place.
QStringList distinctMarkers(const QList<TParamMarker> &markers)
{
    QStringList names;
    QSet<QString> seen;
    for (const TParamMarker &m : markers) {
        const QString name = folded(m.name);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(m.name);
        }
    }
    return names;
}

QStringList mismatches(const QStringList &markers, const QList<TNamedValue> &values)
{
    QSet<QString> wanted;
    for (const QString &m : markers)
        wanted.insert(folded(m));
    QStringList problems;
    QSet<QString> given;
    for (const TNamedValue &v : values) {
        const QString name = folded(v.marker);
        if (given.contains(name))
            problems.append(QStringLiteral(":%1 tiene más de un valor").arg(v.marker));
        else if (!wanted.contains(name))
            problems.append(QStringLiteral("sobra el valor de :%1, que no es un parámetro de la sentencia").arg(v.marker));
        given.insert(name);
    }
    for (const QString &m : markers) {
        if (!given.contains(folded(m)))
            problems.append(QStringLiteral("falta el valor de :%1").arg(m));
    }
    return problems;
}

// The first words of the statement up to its table, enough to tell which one
// a message is about.
QString statementTitle(const QString &text)
{
    return text.simplified().section(QLatin1Char(' '), 0, 2);
}

// Whether an EjecutarSQL result is the integer 1, in whichever integer type
// the server returns it (a 64-bit one when it passes on PostgreSQL's).
bool reportsFailure(const QVariant &result)
{
    switch (result.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        return result.toLongLong() == 1;
    case QMetaType::ULongLong:
        return result.toULongLong() == 1;
    default:
        return false;
    }
}

} // namespace

QVariantList BuildStatementArray(const QString &text, const QList<TNamedValue> &values)
{
    const QList<TParamMarker> &markers = ParamMarkersOf(text);
    const QStringList problems = mismatches(distinctMarkers(markers), values);
    if (!problems.isEmpty())
        throw Exception(QStringLiteral("Los valores de la sentencia %1 no corresponden a sus parámetros: %2.")
                            .arg(statementTitle(text), problems.join(QStringLiteral("; "))));

    // One value per marker name by now.
    QHash<QString, QVariant> byName;
    for (const TNamedValue &v : values)
        byName.insert(folded(v.marker), v.value);
    QVariantList array{QVariant(text)};
    for (const TParamMarker &m : markers)
        array.append(byName.value(folded(m.name)));
    return array;
}

void ExecuteStatement(IAppServer &server, const QVariantList &statement, const QString &failure)
{
    QVariantList args{QVariant(statement), QVariant(), QVariant(QStringLiteral(""))};
    if (reportsFailure(server.Invoke(QStringLiteral("EjecutarSQL"), args)))
        throw Exception(failure + QLatin1Char('\r') + args.value(2).toString());
}
