#pragma once

// The link between a data set and the controls that show it. Controls bind
// to a data source and follow its signals; a disabled data source passes
// nothing on.

#include "VelborDataExport.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class SClientDataSet;
class TField;

class VELBORDATA_EXPORT TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    SClientDataSet *DataSet() const { return m_dataSet; }
    void setDataSet(SClientDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    // nullptr: the whole record changed (a move, an open, a post, a cancel).
    void DataChange(TField *field);
    void StateChange();
    // The data set is about to post: controls write their pending text now.
    void UpdateData();

private:
    void disconnectDataSet();

    QPointer<SClientDataSet> m_dataSet;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};
