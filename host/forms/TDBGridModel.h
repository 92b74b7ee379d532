#pragma once

// The table model behind TVelborDBgrid: one row per fetched record of the
// data set behind a data source, one column per grid column. Cells are read
// lazily through SClientDataSet::DisplayText, so only the rows on screen are
// formatted (and calculated); more rows are fetched as the view scrolls
// towards the end of what the data set holds.

#include "VelborFormsExport.h"

#include "SClientDataSet.h"
#include "TDataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>

class SClientDataSet;
class TField;

struct TColumn
{
    QString FieldName;
    // -1: the grid's default width.
    int Width = -1;
    // Empty: the field's display label.
    QString Title;
};

class VELBORFORMS_EXPORT TDBGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDBGridModel(QObject *parent = nullptr);
    ~TDBGridModel() override;

    void setDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    SClientDataSet *DataSet() const;

    void setColumns(const QList<TColumn> &columns);
    const QList<TColumn> &Columns() const { return m_columns; }
    // The column's field in the open data set; null when closed or unknown.
    TField *ColumnField(int column) const;
    QString ColumnTitle(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A column's title is its header's text and its tooltip.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // The data set's current record moved (0-based row; -1 for none).
    void CurrentRowChanged(int row);

private:
    void reset();

    QPointer<TDataSource> m_source;
    QList<TColumn> m_columns;
    QList<QMetaObject::Connection> m_connections;
    int m_rows = 0;
};
