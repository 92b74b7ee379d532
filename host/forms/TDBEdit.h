#pragma once

// A one-line edit bound to a field by name. It shows the field's display
// text of the current record and follows every move and change; typing puts
// the data set in edit state, and the text goes to the field when editing
// ends (Enter, leaving the control) or when the data set posts. Escape
// takes back what was typed and not yet written, and keeps the key.
//
// ReadOnly is the control's own setting; a control whose field cannot take a
// change (calculated field, closed or empty data set) refuses typing too.

#include "VelborFormsExport.h"

#include "TDataAwareControl.h"

#include <QLineEdit>

class TDataSource;
class TField;
class TFieldDataLink;

class VELBORFORMS_EXPORT TDBEdit : public QLineEdit, public TDataAwareControl
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;


    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // 0: no limit of the control's own (the field's size still cuts).
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reload();
    void typed();

    bool m_readOnly = false;
    int m_maxLength = 0;
};
