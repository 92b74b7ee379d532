#include "TDBGridModel.h"

#include "SClientDataSet.h"
#include "TApplication.h"
#include "TDataSource.h"
#include "TField.h"

TDBGridModel::TDBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TDBGridModel::~TDBGridModel() = default;

SClientDataSet *TDBGridModel::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDBGridModel::setDataSource(TDataSource *source)
{
    // Without this the model would go on answering the previous source's signals.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &TDataSource::DataChange, this, [this](TField *field) {
            SClientDataSet *dataSet = DataSet();
            // Fewer records than counted rows does not tell which rows went, so the whole model is
            // reset instead of removing some.
            if (!dataSet || !dataSet->Active() || m_rows == 0 || dataSet->FetchedCount() < m_rows) {
                reset();
                return;
            }
            // Rows the data set fetched on its own (a move past what it held).
            if (const int fetched = dataSet->FetchedCount(); fetched > m_rows) {
                // The range is inclusive: with m_rows 50 and 80 records fetched, rows 50 to 79 are
                // inserted.
                beginInsertRows(QModelIndex(), m_rows, fetched - 1);
                m_rows = fetched;
                endInsertRows();
            }
            const int row = dataSet->RecNo() - 1;
            if (row >= 0 && row < m_rows)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            // A change that names a field stays on the same record, so only a change without one
            // is passed on as a move.
            if (!field)
                emit CurrentRowChanged(row);
        });
        m_connections << connect(source, &TDataSource::StateChange, this, [this] {
            SClientDataSet *dataSet = DataSet();
            // A state change that leaves the count alone must not reset, since a reset costs the
            // view its selection.
            if (!dataSet || !dataSet->Active() || dataSet->FetchedCount() != m_rows)
                reset();
        });
    }
    reset();
}

void TDBGridModel::setColumns(const QList<TColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

TField *TDBGridModel::ColumnField(int column) const
{
    SClientDataSet *dataSet = DataSet();
    if (!dataSet || column < 0 || column >= m_columns.size())
        return nullptr;
    return dataSet->FindField(m_columns[column].FieldName);
}

QString TDBGridModel::ColumnTitle(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    if (!m_columns[column].Title.isEmpty())
        return m_columns[column].Title;
    const TField *field = ColumnField(column);
    return field ? field->DisplayLabel() : m_columns[column].FieldName;
}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    SClientDataSet *dataSet = DataSet();
    // An invalid index has column -1, for which ColumnField() gives null, so this is harmless
    // before the check below.
    const TField *field = ColumnField(index.column());
    if (!index.isValid() || !dataSet || !dataSet->Active() || !field || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        try {
            return dataSet->DisplayText(index.row() + 1, field);
        } catch (const std::exception &e) {
            // A row that cannot be read while painting: the cell stays
            // empty and the error is told after the paint, once.
            ReportExceptionLater(e);
            return {};
        }
    case Qt::TextAlignmentRole:
        switch (field->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftFloat:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return {};
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (orientation == Qt::Horizontal)
        return ColumnTitle(section);
    return {};
}

bool TDBGridModel::canFetchMore(const QModelIndex &parent) const
{
    const SClientDataSet *dataSet = DataSet();
    return !parent.isValid() && dataSet && dataSet->CanFetchMore();
}

void TDBGridModel::fetchMore(const QModelIndex &parent)
{
    SClientDataSet *dataSet = DataSet();
    if (parent.isValid() || !dataSet)
        return;
    try {
        dataSet->FetchMore();
    } catch (const std::exception &e) {
        // The view asks while it lays itself out.
        ReportExceptionLater(e);
    }
    // Read after a failure too, so rows that arrived before the error still show. If DataChange
    // has already announced them, the counts are equal and nothing is inserted twice.
    const int fetched = dataSet->FetchedCount();
    if (fetched > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, fetched - 1);
        m_rows = fetched;
        endInsertRows();
    }
}

void TDBGridModel::reset()
{
    beginResetModel();
    const SClientDataSet *dataSet = DataSet();
    m_rows = dataSet && dataSet->Active() ? dataSet->FetchedCount() : 0;
    endResetModel();
    // Emitted only after the reset has ended, so that a receiver can already use the new rows.
    emit CurrentRowChanged(dataSet && dataSet->Active() ? dataSet->RecNo() - 1 : -1);
}
