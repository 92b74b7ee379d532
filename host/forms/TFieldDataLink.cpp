#include "TFieldDataLink.h"

#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDataSource.h"
#include "TField.h"

TFieldDataLink::TFieldDataLink(QObject *owner, std::function<void()> reload,
                               std::function<void()> writeBack)
    : QObject(owner), m_reload(std::move(reload)), m_writeBack(std::move(writeBack))
{
}

TFieldDataLink::~TFieldDataLink() = default;

void TFieldDataLink::setDataSource(TDataSource *source)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    // Only a change of the record's values reloads: every open, close, post
    // and cancel also signals one, and putting the record in edit changes
    // none of them, so a state change alone leaves the control as it is.
    if (source) {
        m_connections << connect(source, &TDataSource::DataChange, this, [this](TField *field) {
            // A field of the source's data set is ours when it has our name:
            // no search of the data set's fields at every change of one.
            if (!field || field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0)
                reload();
        });
        m_connections << connect(source, &TDataSource::UpdateData, this, [this] { UpdateRecord(); });
    }
    reload();
}

void TFieldDataLink::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    reload();
}

SClientDataSet *TFieldDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

TField *TFieldDataLink::Field() const
{
    SClientDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || m_fieldName.isEmpty())
        return nullptr;
    return dataSet->FindField(m_fieldName);
}

bool TFieldDataLink::CanModify(bool controlReadOnly) const
{
    const TField *field = Field();
    return !controlReadOnly && field && field->FieldKind() == fkData && m_source->Enabled()
        && !DataSet()->IsEmpty();
}

bool TFieldDataLink::Edit(bool controlReadOnly)
{
    if (!CanModify(controlReadOnly))
        return false;
    DataSet()->Edit();
    return true;
}

bool TFieldDataLink::ApplyUserChange(bool controlReadOnly, const std::function<void()> &change)
{
    try {
        if (!Edit(controlReadOnly)) {
            m_reload();
            return false;
        }
        if (change)
            change();
        return true;
    } catch (const std::exception &e) {
        m_reload();
        TApplication::Report(e);
        return false;
    }
}

void TFieldDataLink::UpdateRecord()
{
    if (!m_modified || !Field())
        return;
    m_writeBack();
    m_modified = false;
    // The field may have cut or normalised the value: show what it holds.
    m_reload();
}

bool TFieldDataLink::Reset()
{
    if (!m_modified)
        return false;
    m_modified = false;
    m_reload();
    return true;
}

void TFieldDataLink::reload()
{
    // The record changing while in edit keeps what the user is typing.
    if (m_modified && DataSet() && DataSet()->State() == dsEdit)
        return;
    m_modified = false;
    m_reload();
}
