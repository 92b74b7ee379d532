#include "TDocumentKey.h"

#include "Exception.h"
#include "SysUtils.h"
#include "TPeticion.h"

#include <QRegularExpression>

namespace {

qint32 checkedNumber(const QString &field, qint32 value)
{
    // Zero is accepted.
    if (value < 0)
        throw EConvertError(QStringLiteral("Número de %1 no válido: \"%2\".").arg(field).arg(value));
    return value;
}

qint32 parsedNumber(const QString &field, const QString &text)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,10}")));
    const std::optional<qint32> value = digits.match(text).hasMatch() ? TryStrToInt(text) : std::nullopt;
    if (!value)
        throw EConvertError(QStringLiteral("Número de %1 no válido: \"%2\".").arg(field, text));
    return *value;
}

QString checkedTable(const QString &table)
{
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_]{0,63}")));
    if (!identifier.match(table).hasMatch())
        throw EConvertError(QStringLiteral("Nombre de tabla no válido: \"%1\".").arg(table));
    return table;
}

} // namespace

TDocumentKey TDocumentKey::FromPeticion(const TPeticion &peticion)
{
    // Braced initialisers run left to right, so with several bad values the first in this order is
    // the one reported.
    return {checkedNumber(QStringLiteral("empresa"), peticion.Empresa),
            checkedNumber(QStringLiteral("empleado"), peticion.Empleado),
            checkedNumber(QStringLiteral("caso"), peticion.Caso), checkedTable(peticion.Tabla)};
}

TDocumentKey TDocumentKey::FromText(const QString &company, const QString &employee,
                                    const QString &caseNumber, const QString &table)
{
    return {parsedNumber(QStringLiteral("empresa"), company),
            parsedNumber(QStringLiteral("empleado"), employee),
            parsedNumber(QStringLiteral("caso"), caseNumber), checkedTable(table)};
}

QString TDocumentKey::RelativeFolder() const
{
    return QStringLiteral("%1/%2/%3/%4").arg(Empresa).arg(Empleado).arg(Caso).arg(Tabla);
}

QString TDocumentKey::Describe() const
{
    return QStringLiteral("empresa %1, empleado %2, caso %3 (%4)")
        .arg(Empresa)
        .arg(Empleado)
        .arg(Caso)
        .arg(Tabla);
}
