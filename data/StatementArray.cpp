#include "StatementArray.h"

#include "Exception.h"
#include "IAppServer.h"
#include "ParamMarkers.h"

#include <QStringList>

#include <algorithm>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool contains(const QStringList &names, const QString &name)
{
    return std::any_of(names.begin(), names.end(), [&](const QString &n) { return sameName(n, name); });
}

// The distinct marker names of the text, in the order of their first place.
QStringList distinctMarkers(const QList<TParamMarker> &markers)
{
    QStringList names;
    for (const TParamMarker &m : markers) {
        if (!contains(names, m.name))
            names.append(m.name);
    }
    return names;
}

QStringList mismatches(const QStringList &markers, const QList<TNamedValue> &values)
{
    QStringList problems;
    QStringList given;
    for (const TNamedValue &v : values) {
        if (contains(given, v.marker))
            problems.append(QStringLiteral(":%1 tiene más de un valor").arg(v.marker));
        else if (!contains(markers, v.marker))
            problems.append(QStringLiteral("sobra el valor de :%1, que no es un parámetro de la sentencia").arg(v.marker));
        given.append(v.marker);
    }
    for (const QString &m : markers) {
        if (!contains(given, m))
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

const QVariant &valueOf(const QList<TNamedValue> &values, const QString &marker)
{
    return std::find_if(values.begin(), values.end(), [&](const TNamedValue &v) {
               return sameName(v.marker, marker);
           })->value;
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

    QVariantList array{QVariant(text)};
    for (const TParamMarker &m : markers)
        array.append(valueOf(values, m.name));
    return array;
}

void ExecuteStatement(IAppServer &server, const QVariantList &statement, const QString &failure)
{
    QVariantList args{QVariant(statement), QVariant(), QVariant(QStringLiteral(""))};
    if (reportsFailure(server.Invoke(QStringLiteral("EjecutarSQL"), args)))
        throw Exception(failure + QLatin1Char('\r') + args.value(2).toString());
}
