#pragma once

// The binding a data-aware control offers its users, by data source and
// field name, over the control's field link (a Qt child of the control).

#include "VelborFormsExport.h"

#include "TFieldDataLink.h"

#include <QKeyEvent>
#include <QString>

class TDataSource;
class TField;

class VELBORFORMS_EXPORT TDataAwareControl
{
public:
    TDataSource *DataSource() const { return m_link->DataSource(); }
    void setDataSource(TDataSource *source) { m_link->setDataSource(source); }
    QString DataField() const { return m_link->DataField(); }
    void setDataField(const QString &fieldName) { m_link->setDataField(fieldName); }
    TField *Field() const { return m_link->Field(); }

protected:
    // Escape takes back what was typed and not yet written, and the control
    // keeps the key; with nothing to take back it goes on to the form (its
    // cancel button). True when the control took the key.
    bool RestoreOnEscape(QKeyEvent *event)
    {
        if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier || !m_link->Reset())
            return false;
        event->accept();
        return true;
    }

    TFieldDataLink *m_link = nullptr;
};
