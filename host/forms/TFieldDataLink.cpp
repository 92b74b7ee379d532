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
    forgetField();
    // Only a change of the record's values reloads: every open, close, post
    // and cancel also signals one, and putting the record in edit changes
    // none of them, so a state change alone leaves the control as it is.
    if (source) {
        m_connections << connect(source, &TDataSource::DataChange, this, [this](TField *field) {
            // A change of another field leaves the control as it is.
            if (!field || field == Field())
                reload();
        });
        m_connections << connect(source, &TDataSource::UpdateData, this, [this] { UpdateRecord(); });
    }
    reload();
}

void TFieldDataLink::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    forgetField();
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
    if (m_fieldDataSet != dataSet) {
        // Heard from the data set itself, so that an open or a close while
        // the source passes nothing on is not missed either.
        disconnect(m_fieldWatch);
        m_fieldWatch = connect(dataSet, &SClientDataSet::ActiveChanged, this, [this] { forgetField(); });
        m_fieldDataSet = dataSet;
        m_field = dataSet->FindField(m_fieldName);
    }
    return m_field;
}

void TFieldDataLink::forgetField() const
{
    disconnect(m_fieldWatch);
    m_fieldDataSet = nullptr;
    m_field = nullptr;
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
