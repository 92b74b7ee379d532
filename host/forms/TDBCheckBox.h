#pragma once

// A check box bound to a field by name: checked when the field holds
// ValueChecked, unchecked otherwise (ValueUnchecked, null or anything else).
// A click puts the data set in edit state and writes the matching value; a
// field that cannot take a change (a calculated one) keeps the box as the
// field says.

#include "VelborFormsExport.h"

#include "TDataAwareControl.h"

#include <QCheckBox>

class TDataSource;
class TField;
class TFieldDataLink;

class VELBORFORMS_EXPORT TDBCheckBox : public QCheckBox, public TDataAwareControl
{
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);
    ~TDBCheckBox() override;


    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    const QString &ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString &value);
    const QString &ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString &value);

private:
    void reload();
    void toggled();

    bool m_readOnly = false;
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};
