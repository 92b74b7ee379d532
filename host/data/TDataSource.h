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
    // While held, nothing the data set tells is passed on; the release tells
    // the controls once, from what the data set then holds, so that a close
    // and an open that follow each other refresh them once, not twice. A
    // disabled source tells them nothing then: enabling it does.
    void HoldChanges();
    void ReleaseChanges();

signals:
    // nullptr: the whole record changed (a move, an open, a post, a cancel).
    void DataChange(TField *field);
    void StateChange();
    // The data set is about to post: controls write their pending text now.
    void UpdateData();

private:
    void disconnectDataSet();
    bool passesOn() const { return m_enabled && m_holds == 0; }

    QPointer<SClientDataSet> m_dataSet;
    bool m_enabled = true;
    int m_holds = 0;
    QList<QMetaObject::Connection> m_connections;
};
