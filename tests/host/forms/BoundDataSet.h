#pragma once

// A data set of the real application server (a fresh SQLite file with the
// demo data), opened on a query through the server's scratch provider, and
// the data source a data-aware control binds to.

#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "ServerFixture.h"
#include "TDataSource.h"

#include <QString>
#include <memory>

class BoundDataSet
{
public:
    // packetRecords: rows a fetch brings (-1: all of them at the open).
    explicit BoundDataSet(const QString &select, int packetRecords = -1)
    {
        m_fixture.reset();
        m_connection = m_fixture.connect();
        m_dataSet.setRemoteServer(m_connection.get());
        m_dataSet.setProviderName(QStringLiteral("DtsPTemporal"));
        m_dataSet.setCommandText(select);
        m_dataSet.setPacketRecords(packetRecords);
        m_dataSet.Open();
        m_source.setDataSet(&m_dataSet);
    }

    SClientDataSet &DataSet() { return m_dataSet; }
    TDataSource *Source() { return &m_source; }

private:
    ServerFixture m_fixture;
    std::unique_ptr<SDCOMConnection> m_connection;
    SClientDataSet m_dataSet;
    TDataSource m_source;
};
