#pragma once

// A list as a PDF report, A4 landscape: the first page opens with the
// heading (title, company, filter, order, when and by whom it was exported);
// every page has the column titles on top and its number at the foot, and
// holds as many rows as fit. Columns share the page's width as they share the
// grid's; a cell goes on one line (its line breaks as blanks) and is cut
// with an ellipsis when too long for its column; a title wraps. Each page goes to the device when the next begins, so the report
// keeps no more than a page.

#include "TListWriter.h"

#include <QFont>
#include <QList>
#include <memory>

class QIODevice;
class QPainter;
class QPdfWriter;

class VELBORFORMS_EXPORT TPdfListWriter : public TListWriter
{
public:
    explicit TPdfListWriter(QIODevice &device);
    ~TPdfListWriter() override;

    bool IsoDates() const override { return false; }
    void Begin(const TListHeading &heading, const QList<TListColumn> &columns) override;
    void Row(const QStringList &cells) override;
    void Finish() override;

private:
    void startPage();
    double drawHeading(double top);
    void drawTitles();
    void drawFooter();

    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    TListHeading m_heading;
    QList<TListColumn> m_columns;
    QList<double> m_left;    // each column's left edge
    QList<double> m_width;
    QFont m_cellFont;
    QFont m_titleFont;
    double m_rowHeight = 0;
    double m_titlesHeight = 0;
    double m_y = 0;
    double m_bottom = 0;
    int m_page = 0;
};
