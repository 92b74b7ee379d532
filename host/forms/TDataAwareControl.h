#pragma once

// The binding a data-aware control offers its users, by data source and
// field name, over the control's field link (a Qt child of the control).

#include "VelborFormsExport.h"

#include "TFieldDataLink.h"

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
    TFieldDataLink *m_link = nullptr;
};
