// Parameter values are kept in the stored form of their type, so what is sent
// is what the type promises.

#include "TParam.h"

#include "FieldValue.h"
#include "IAppServer.h"
#include "NaiveDateTime.h"

// The name is fixed here; the value starts as an invalid QVariant, which counts as null.
TParam::TParam(const QString &name, TFieldType dataType) : m_name(name), m_dataType(dataType) {}

void TParam::setDataType(TFieldType dataType)
{
    // Converts before the new type is stored: if the conversion throws, the old value and old type
    // stay together.
    m_value = ConvertToFieldType(m_value, dataType);
    m_dataType = dataType;
}

void TParam::setValue(const QVariant &value)
{
    // A null tells nothing about the type, so an undeclared parameter stays ftUnknown until a
    // non-null value arrives.
    if (m_dataType == ftUnknown && !value.isNull())
        m_dataType = fieldTypeOfMetaType(value.metaType().id());
    m_value = ConvertToFieldType(value, m_dataType);
}

void TParam::setAsSmallInt(qint16 value)
{
    m_dataType = ftSmallint;
    m_value = int(value);
}

void TParam::setAsInteger(qint32 value)
{
    m_dataType = ftInteger;
    m_value = int(value);
}

void TParam::setAsFloat(double value)
{
    m_dataType = ftFloat;
    m_value = value;
}

void TParam::setAsString(const QString &value)
{
    m_dataType = ftString;
    m_value = value;
}

void TParam::setAsDateTime(const QDateTime &value)
{
    m_dataType = ftDateTime;
    // An invalid date-time becomes a null, while the type set above stays ftDateTime.
    m_value = value.isValid() ? QVariant(ToNaive(value)) : QVariant();
}

void TParam::Clear()
{
    // The data type survives, so ToParamValue still sends a null of that type.
    m_value = QVariant();
}

QString TParam::AsString() const
{
    return m_value.isNull() ? QString() : m_value.toString();
}

int TParam::AsInteger() const
{
    return m_value.isNull() ? 0 : ConvertToFieldType(m_value, ftInteger).toInt();
}

TParamValue TParam::ToParamValue() const
{
    TParamValue p;
    p.name = m_name;
    p.type = metaTypeOf(m_dataType);
    // The receiver learns the type even without a value, since a null carries p.type. A smallint
    // is held as an int, so 5 is narrowed to a qint16 5 to make the variant agree with p.type.
    if (m_value.isNull())
        p.value = QVariant(QMetaType(p.type));
    else if (p.type == QMetaType::Short)
        p.value = QVariant::fromValue(qint16(m_value.toInt()));
    else
        p.value = m_value;
    return p;
}
