#pragma once

// One parameter of a data set's query: its name (without the colon), its data
// type and its value, sent with the next Open.

#include "TFieldType.h"
#include "VelborDataExport.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

struct TParamValue;

class VELBORDATA_EXPORT TParam
{
public:
    TParam(const QString &name, TFieldType dataType);

    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    // Changing the type converts the value; throws EConvertError when it cannot.
    void setDataType(TFieldType dataType);

    bool IsNull() const { return m_value.isNull(); }
    const QVariant &Value() const { return m_value; }
    // Keeps the declared type (converting to it); an undeclared parameter
    // takes the type of the value.
    void setValue(const QVariant &value);

    // Each typed setter also sets the data type, as the host does.
    void setAsSmallInt(qint16 value);
    void setAsInteger(qint32 value);
    void setAsFloat(double value);
    void setAsString(const QString &value);
    void setAsDateTime(const QDateTime &value);   // its reading on its own clock, kept naive
    void Clear();

    QString AsString() const;
    int AsInteger() const;

    TParamValue ToParamValue() const;

private:
    QString m_name;
    TFieldType m_dataType;
    QVariant m_value;
};
