#pragma once

// A multi-line text bound to a field by name (a memo field, such as the
// rejection reason). It follows the current record; typing puts the data
// set in edit state, and the text goes to the field when the control loses
// the focus or the data set posts. Escape takes back what was typed and not
// yet written, and keeps the key.

#include "VelborFormsExport.h"

#include "TDataAwareControl.h"

#include <QPlainTextEdit>

class TDataSource;
class TField;
class TFieldDataLink;

class VELBORFORMS_EXPORT TDBMemo : public QPlainTextEdit, public TDataAwareControl
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);
    ~TDBMemo() override;


    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void reload();
    void typed();

    bool m_readOnly = false;
    bool m_loading = false;
};
