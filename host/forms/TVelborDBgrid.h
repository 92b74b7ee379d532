#pragma once

// The framework's data grid: a table view over the data set behind a data
// source, one row per record, with the columns the form gives (field by
// name, width, title; titles default to the fields' display labels, cells
// show the fields' display text with their formats). The grid and the data
// set move together: selecting a row makes its record current, and a move of
// the data set selects its row. Rows are fetched as the grid scrolls. A
// title wider than its column is cut with an ellipsis and shows whole as the
// column's tooltip.

#include "TDBGridModel.h"
#include "VelborFormsExport.h"

#include <QTableView>

class TDataSource;

class VELBORFORMS_EXPORT TVelborDBgrid : public QTableView
{
    Q_OBJECT
public:
    explicit TVelborDBgrid(QWidget *parent = nullptr);
    ~TVelborDBgrid() override;

    TDataSource *DataSource() const;
    void setDataSource(TDataSource *source);

    void SetColumns(const QList<TColumn> &columns);
    const QList<TColumn> &Columns() const;
    // The width of a column that gives none.
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    // The column's width as shown.
    int ColumnWidth(int column) const { return columnWidth(column); }
    QString ColumnTitle(int column) const;
    void SetTitleFont(const QFont &font);
    // Marks the column the list is ordered by (-1: none) in its title.
    void ShowOrder(int column, bool descending);
    // The columns as shown, left to right, hidden ones left out.
    QList<int> VisibleColumns() const;

    TDBGridModel *GridModel() const { return m_model; }

signals:
    // Enter or a double click on a record.
    void RecordActivated();
    // A click on a column's title.
    void TitleClick(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyWidths();
    void followDataSet(int row);

    TDBGridModel *m_model;
    int m_defaultColWidth = 100;
    bool m_following = false;
};
