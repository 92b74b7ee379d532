// Field reads and writes go through the owning data set, which knows the
// active record; the field itself only knows its type and how to show it.

#include "TField.h"

#include "Exception.h"
#include "FieldValue.h"
#include "FormatFloat.h"
#include "SClientDataSet.h"

namespace {

bool isNumeric(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftFloat;
}

// A float's plain text: the host's separators, no grouping.
const QLocale &plainNumberLocale()
{
    // Built on the first call and kept, so a change of FormatSettings after that does not reach
    // plain numbers.
    static const QLocale locale = [] {
        QLocale l = FormatSettings();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale;
}

void appendDigits(QString &text, int value, int width)
{
    // Goes from the highest digit down, which gives the leading zeros: 7 at width 2 gives 07, and
    // 987 at width 4 gives 0987. Only widths 2 and 4 are handled.
    for (int divisor = width == 4 ? 1000 : 10; divisor > 0; divisor /= 10)
        text += QChar(u'0' + (value / divisor) % 10);
}

// dd/MM/yyyy, with " hh:mm:ss" when the time is not midnight; written digit
// by digit, as a grid shows many (QDateTime::toString reads its format each time).
QString dateTimeText(const QDateTime &dt)
{
    const QDate day = dt.date();
    const QTime time = dt.time();
    // Milliseconds count, so half a second past midnight is shown with " 00:00:00".
    const bool midnight = time.msecsSinceStartOfDay() == 0;
    // Other years do not fit the four digits written below. An invalid date, whose year is 0, also
    // leaves here, and toString gives it an empty text.
    if (day.year() < 1 || day.year() > 9999)
        return dt.toString(midnight ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    QString text;
    text.reserve(midnight ? 10 : 19);
    appendDigits(text, day.day(), 2);
    text += u'/';
    appendDigits(text, day.month(), 2);
    text += u'/';
    appendDigits(text, day.year(), 4);
    if (!midnight) {
        text += u' ';
        appendDigits(text, time.hour(), 2);
        text += u':';
        appendDigits(text, time.minute(), 2);
        text += u':';
        appendDigits(text, time.second(), 2);
    }
    return text;
}

} // namespace

TField::TField(SClientDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size,
               TFieldKind kind, int slot)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(dataType), m_size(size),
      m_fieldKind(kind), m_slot(slot)
{
}

QString TField::DisplayLabel() const
{
    return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel;
}

bool TField::IsNull() const
{
    return m_dataSet->fieldData(*this).isNull();
}

QVariant TField::Value() const
{
    const QVariant &v = m_dataSet->fieldData(*this);
    // A fixed text is kept unpadded by ToFieldValue, so the blanks are added on reading, by way of
    // AsString; other types are returned as stored.
    if (m_dataType == ftFixedChar && !v.isNull())
        return AsString();
    return v;
}

QVariant TField::OldValue() const
{
    const QVariant v = m_dataSet->storedFieldData(*this);
    if (m_dataType == ftFixedChar && !v.isNull())
        return plainText(v);
    return v;
}

QString TField::AsString() const
{
    return plainText(m_dataSet->fieldData(*this));
}

int TField::AsInteger() const
{
    const QVariant &v = m_dataSet->fieldData(*this);
    return v.isNull() ? 0 : ConvertToFieldType(v, ftInteger).toInt();
}

double TField::AsFloat() const
{
    const QVariant &v = m_dataSet->fieldData(*this);
    return v.isNull() ? 0.0 : ConvertToFieldType(v, ftFloat).toDouble();
}

QDateTime TField::AsDateTime() const
{
    const QVariant &v = m_dataSet->fieldData(*this);
    return v.isNull() ? QDateTime() : ConvertToFieldType(v, ftDateTime).toDateTime();
}

QString TField::DisplayText() const
{
    const QVariant &v = m_dataSet->fieldData(*this);
    if (v.isNull())
        return {};
    // A display format wins over the currency flag, and both are ignored for fields that are not
    // numbers.
    if (isNumeric(m_dataType)) {
        if (!m_displayFormat.isEmpty())
            return FormatFloat(m_displayFormat, v.toDouble());
        if (m_currency)
            return FormatSettings().toCurrencyString(v.toDouble());
    }
    return plainText(v);
}

QString TField::plainText(const QVariant &value) const
{
    if (value.isNull())
        return {};
    switch (m_dataType) {
    case ftFloat:
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2, held as
        // 0.30000000000000004, reads as 0.3.
        return plainNumberLocale().toString(value.toDouble(), 'g', 15);
    case ftDateTime:
        return dateTimeText(value.toDateTime());
    case ftFixedChar:
        // Pads but does not cut: "AB" in a field of size 5 gets three blanks, while a longer text
        // stays whole.
        return value.toString().leftJustified(m_size, u' ');
    default:
        return value.toString();
    }
}

QVariant TField::ToFieldValue(const QVariant &value) const
{
    QVariant v = ConvertToFieldType(value, m_dataType);
    // The cut comes after the conversion, so a number given to a text field is cut by its text:
    // 12345 at size 3 is kept as 123. A null is left out, as toString would turn it into a text.
    if (m_size > 0 && (m_dataType == ftString || m_dataType == ftFixedChar) && !v.isNull())
        v = v.toString().left(m_size);
    return v;
}

void TField::setValue(const QVariant &value)
{
    // The value is converted before the data set is called, so a failed conversion leaves the
    // record untouched. The other setters and Clear come through here and get the same conversion
    // and cut.
    m_dataSet->setFieldData(*this, ToFieldValue(value));
}

void TField::setAsString(const QString &value)
{
    setValue(value);
}

void TField::setAsInteger(int value)
{
    setValue(value);
}

void TField::setAsFloat(double value)
{
    setValue(value);
}

void TField::setAsDateTime(const QDateTime &value)
{
    // An invalid date-time is written as a null, which matches AsDateTime giving an invalid one
    // for a null.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

void TField::Clear()
{
    setValue(QVariant());
}
