// Relays a data set's notifications to the controls bound to this source.

#include "TDataSource.h"

#include "SClientDataSet.h"

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::~TDataSource() = default;

void TDataSource::setDataSet(SClientDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    disconnectDataSet();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &SClientDataSet::CurrentChanged, this, [this] {
            if (passesOn())
                emit DataChange(nullptr);
        });
        m_connections << connect(dataSet, &SClientDataSet::FieldChanged, this, [this](TField *field) {
            if (passesOn())
                emit DataChange(field);
        });
        m_connections << connect(dataSet, &SClientDataSet::StateChanged, this, [this] {
            if (passesOn())
                emit StateChange();
        });
        m_connections << connect(dataSet, &SClientDataSet::ActiveChanged, this, [this] {
            if (passesOn())
                emit DataChange(nullptr);
        });
        m_connections << connect(dataSet, &SClientDataSet::UpdatingRecord, this, [this] {
            if (m_enabled)
                emit UpdateData();
        });
    }
    emit StateChange();
    emit DataChange(nullptr);
}

void TDataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (m_holds > 0)
        return;
    emit StateChange();
    emit DataChange(nullptr);
}

void TDataSource::HoldChanges()
{
    ++m_holds;
}

void TDataSource::ReleaseChanges()
{
    if (m_holds == 0 || --m_holds > 0 || !m_enabled)
        return;
    emit StateChange();
    emit DataChange(nullptr);
}

void TDataSource::disconnectDataSet()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}
