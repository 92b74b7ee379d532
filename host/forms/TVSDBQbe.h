#pragma once

// The query-by-example filter of the master form: it offers the fields of
// its data set for the user to filter on. This unit holds what binding needs;
// the filter itself comes with the data-aware controls.

#include "VelborFormsExport.h"

#include "SClientDataSet.h"

#include <QPointer>
#include <QWidget>

class VELBORFORMS_EXPORT TVSDBQbe : public QWidget
{
    Q_OBJECT
public:
    explicit TVSDBQbe(QWidget *parent = nullptr);
    ~TVSDBQbe() override;

    SClientDataSet *Dataset() const { return m_dataSet; }
    void SetDataset(SClientDataSet *dataSet);

private:
    QPointer<SClientDataSet> m_dataSet;
};
