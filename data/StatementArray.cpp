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

// A statement text's markers, scanned once: the module sends the same few
// fixed texts with every decision.
struct TScannedText
{
    QStringList distinct;          // the distinct marker names, in the order of their first place
    QHash<QString, int> places;    // each distinct folded name's place in distinct
    QList<int> order;              // each marker's place in distinct
};

TScannedText scan(const QString &text)
{
    TScannedText scanned;
    for (const TParamMarker &m : ScanParamMarkers(text)) {
        const QString name = folded(m.name);
        auto place = scanned.places.constFind(name);
        if (place == scanned.places.cend()) {
            place = scanned.places.insert(name, int(scanned.distinct.size()));
            scanned.distinct.append(m.name);
        }
        scanned.order.append(place.value());
    }
    return scanned;
}

const TScannedText &scannedText(const QString &text)
{
    static QHash<QString, TScannedText> scanned;
    auto known = scanned.constFind(text);
    if (known == scanned.cend())
        known = scanned.insert(text, scan(text));
    return known.value();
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
    const TScannedText &scanned = scannedText(text);
    QStringList problems;
    QSet<QString> given;
    QVariantList valueAt(scanned.distinct.size());
    QList<bool> assigned(scanned.distinct.size(), false);
    for (const TNamedValue &v : values) {
        const QString name = folded(v.marker);
        const auto place = scanned.places.constFind(name);
        if (given.contains(name))
            problems.append(QStringLiteral(":%1 tiene más de un valor").arg(v.marker));
        else if (place == scanned.places.cend())
            problems.append(QStringLiteral("sobra el valor de :%1, que no es un parámetro de la sentencia").arg(v.marker));
        else {
            valueAt[place.value()] = v.value;
            assigned[place.value()] = true;
        }
        given.insert(name);
    }
    for (qsizetype i = 0; i < scanned.distinct.size(); ++i) {
        if (!assigned[i])
            problems.append(QStringLiteral("falta el valor de :%1").arg(scanned.distinct[i]));
    }
    if (!problems.isEmpty())
        throw Exception(QStringLiteral("Los valores de la sentencia %1 no corresponden a sus parámetros: %2.")
                            .arg(statementTitle(text), problems.join(QStringLiteral("; "))));

    QVariantList array{QVariant(text)};
    for (int place : scanned.order)
        array.append(valueAt[place]);
    return array;
}

void ExecuteStatement(IAppServer &server, const QVariantList &statement, const QString &failure)
{
    QVariantList args{QVariant(statement), QVariant(), QVariant(QStringLiteral(""))};
    if (reportsFailure(server.Invoke(QStringLiteral("EjecutarSQL"), args)))
        throw Exception(failure + QLatin1Char('\r') + args.value(2).toString());
}
