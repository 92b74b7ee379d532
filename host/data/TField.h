#pragma once

// A field of a remote data set: a typed view of one column (or one calculated
// value) of the data set's active record. The data set owns its fields and
// decides which record is active: the current row, the row being edited, the
// record being calculated, or a row a grid is drawing.

#include "TDateTimeValue.h"
#include "TFieldType.h"
#include "VelborDataExport.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class SClientDataSet;

enum TFieldKind { fkData, fkCalculated };

class VELBORDATA_EXPORT TField
{
public:
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    SClientDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    int Size() const { return m_size; }   // characters; 0 means unlimited

    bool Required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // The field name when no label was given.
    QString DisplayLabel() const;
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    const QString &DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool Currency() const { return m_currency; }
    void setCurrency(bool currency) { m_currency = currency; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Reads of the active record. A null reads as "" and as 0; fixed strings
    // come blank-padded to Size.
    bool IsNull() const;
    QVariant Value() const;   // a null QVariant for null
    // The value the active record's row holds as stored (fetched, or last
    // posted), before the edit under way changed it; Value() outside an
    // edit and for a calculated field.
    QVariant OldValue() const;
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;   // naive (NaiveDateTime.h)
    // Formatted for display: DisplayFormat, else currency, else the plain text;
    // date-times as dd/MM/yyyy, with " hh:mm:ss" when the time is not midnight.
    QString DisplayText() const;

    // Writes need the data set in edit state (calculated fields: in its
    // calculation); otherwise they throw EDatabaseError. A value that is not
    // of the field's type throws EConvertError and changes nothing. Texts
    // longer than Size are cut; an empty text makes a non-text field null.
    void setValue(const QVariant &value);
    void setAsString(const QString &value);
    void setAsInteger(int value);
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime &value);   // its reading on its own clock
    void Clear();

    // Converts a value to this field's stored form (null stays null).
    // Throws EConvertError.
    QVariant ToFieldValue(const QVariant &value) const;

private:
    friend class SClientDataSet;
    TField(SClientDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size,
           TFieldKind kind, int slot);

    QString plainText(const QVariant &value) const;

    SClientDataSet *m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    TFieldKind m_fieldKind;
    int m_slot;   // index among the data set's data (or calculated) values
    bool m_required = false;
    QString m_displayLabel;
    QString m_displayFormat;
    bool m_currency = false;
    bool m_visible = true;
};
