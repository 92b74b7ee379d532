// Texts are read as numbers in the C locale first and then with the host's
// separators, so both "1234.5" from a server and "1.234,5" typed by a user work.

#include "FieldValue.h"

#include "Exception.h"
#include "FormatFloat.h"
#include "TDateTimeValue.h"

#include <cmath>
#include <limits>

namespace {

bool isText(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftMemo || type == ftUnknown;
}

double toDouble(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return DateTimeToDayCount(value.toDateTime());
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        double d = text.toDouble(&ok);
        if (!ok)
            d = FormatSettings().toDouble(text, &ok);
        if (!ok || !std::isfinite(d))
            throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(value.toString()));
        return d;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(value.toString()));
    return d;
}

// Whole numbers round half to even, as the host's Round does.
int toInteger(const QVariant &value, qint64 low, qint64 high)
{
    const double d = std::nearbyint(toDouble(value));
    if (d < double(low) || d > double(high))
        throw EConvertError(QStringLiteral("El valor %1 está fuera del rango permitido (%2 a %3)")
                                .arg(value.toString()).arg(low).arg(high));
    return int(d);
}

// "dd/MM/yyyy[ hh:mm:ss]" as the approver types it, else as a server writes
// it. The date and the time are read apart: read together they would be a
// local time, which a daylight-saving change may skip.
QDateTime textToDateTime(const QString &text)
{
    const qsizetype blank = text.indexOf(u' ');
    const QDate day = QDate::fromString(blank < 0 ? text : text.left(blank), QStringLiteral("dd/MM/yyyy"));
    if (day.isValid()) {
        if (blank < 0)
            return NaiveDateTime(day);
        const QTime time = QTime::fromString(text.mid(blank + 1), QStringLiteral("hh:mm:ss"));
        if (time.isValid())
            return NaiveDateTime(day, time);
    }
    return NaiveFromText(text);
}

QDateTime toDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return ToNaive(value.toDateTime());
    case QMetaType::QDate:
        return NaiveDateTime(value.toDate());
    case QMetaType::QString: {
        const QDateTime dt = textToDateTime(value.toString().trimmed());
        if (dt.isValid())
            return dt;
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(value.toString()));
    }
    default:
        return DayCountToDateTime(toDouble(value));
    }
}

} // namespace

QVariant ConvertToFieldType(const QVariant &value, TFieldType type)
{
    if (value.isNull())
        return {};
    if (!isText(type) && value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case ftSmallint:
        return toInteger(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case ftInteger:
        return toInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case ftFloat:
        return toDouble(value);
    case ftDateTime:
        return toDateTime(value);
    case ftUnknown:
    case ftString:
    case ftFixedChar:
    case ftMemo:
        break;
    }
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}
