#include "TPdfListWriter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// One unit is one point.
constexpr int kResolution = 72;
constexpr double kPadding = 1.5;
// A title wraps over at most this many lines.
constexpr int kTitleLines = 3;

QFont reportFont(double points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

TPdfListWriter::TPdfListWriter(QIODevice &device)
    : m_writer(std::make_unique<QPdfWriter>(&device)), m_cellFont(reportFont(6)), m_titleFont(reportFont(6, true))
{
    m_writer->setResolution(kResolution);
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                        QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    m_writer->setCreator(QStringLiteral("Zelvano"));
}

TPdfListWriter::~TPdfListWriter() = default;

void TPdfListWriter::Begin(const TListHeading &heading, const QList<TListColumn> &columns)
{
    m_heading = heading;
    m_columns = columns;
    m_writer->setTitle(heading.title);
    m_painter = std::make_unique<QPainter>(m_writer.get());

    const double pageWidth = m_writer->width();
    double total = 0;
    for (const TListColumn &column : columns)
        total += std::max(column.width, 1);
    double left = 0;
    for (const TListColumn &column : columns) {
        const double width = pageWidth * std::max(column.width, 1) / total;
        m_left << left;
        m_width << width;
        left += width;
    }
    m_rowHeight = QFontMetricsF(m_cellFont, m_writer.get()).height() + 2 * kPadding;
    m_titlesHeight = QFontMetricsF(m_titleFont, m_writer.get()).height() * kTitleLines + 2 * kPadding;
    m_bottom = m_writer->height() - m_rowHeight;
    startPage();
}

// The first page's heading in full; the later ones' in a line.
double TPdfListWriter::drawHeading(double top)
{
    const double width = m_writer->width();
    if (m_page > 1) {
        m_painter->setFont(reportFont(7));
        const double height = QFontMetricsF(m_painter->font(), m_writer.get()).height();
        m_painter->drawText(QRectF(0, top, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                            QStringLiteral("%1 · %2").arg(m_heading.title, m_heading.company));
        return top + height * 1.5;
    }
    m_painter->setFont(reportFont(12, true));
    double height = QFontMetricsF(m_painter->font(), m_writer.get()).height();
    m_painter->drawText(QRectF(0, top, width, height), Qt::AlignLeft | Qt::AlignVCenter, m_heading.title);
    top += height * 1.3;
    m_painter->setFont(reportFont(8));
    height = QFontMetricsF(m_painter->font(), m_writer.get()).height();
    const QStringList lines{
        m_heading.company,
        QStringLiteral("Filtro: ") + m_heading.filter,
        QStringLiteral("Orden: ") + m_heading.order,
        QStringLiteral("Exportado el %1 por %2")
            .arg(m_heading.exportedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), m_heading.user),
    };
    for (const QString &line : lines) {
        m_painter->drawText(QRectF(0, top, width, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            line);
        top += height;
    }
    return top + height * 0.5;
}

void TPdfListWriter::startPage()
{
    if (m_page > 0)
        m_writer->newPage();
    ++m_page;
    m_y = drawHeading(0);
    drawTitles();
    drawFooter();
}

void TPdfListWriter::drawTitles()
{
    m_painter->setFont(m_titleFont);
    m_painter->fillRect(QRectF(0, m_y, m_writer->width(), m_titlesHeight), QColor(0xE9, 0xE9, 0xE9));
    for (int i = 0; i < m_columns.size(); ++i)
        m_painter->drawText(QRectF(m_left[i] + kPadding, m_y + kPadding, m_width[i] - 2 * kPadding,
                                   m_titlesHeight - 2 * kPadding),
                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_columns[i].title);
    m_y += m_titlesHeight;
    m_painter->drawLine(QPointF(0, m_y), QPointF(m_writer->width(), m_y));
}

void TPdfListWriter::drawFooter()
{
    m_painter->setFont(reportFont(7));
    m_painter->drawText(QRectF(0, m_bottom, m_writer->width(), m_rowHeight), Qt::AlignRight | Qt::AlignBottom,
                        QStringLiteral("Página %1").arg(m_page));
}

void TPdfListWriter::Row(const QStringList &cells)
{
    if (m_y + m_rowHeight > m_bottom)
        startPage();
    m_painter->setFont(m_cellFont);
    const QFontMetricsF metrics(m_cellFont, m_writer.get());
    for (int i = 0; i < m_columns.size() && i < cells.size(); ++i) {
        const double width = m_width[i] - 2 * kPadding;
        const Qt::Alignment alignment = m_columns[i].text ? Qt::AlignLeft : Qt::AlignRight;
        m_painter->drawText(QRectF(m_left[i] + kPadding, m_y, width, m_rowHeight), alignment | Qt::AlignVCenter,
                            metrics.elidedText(cells[i].simplified(), Qt::ElideRight, width));
    }
    m_y += m_rowHeight;
}

void TPdfListWriter::Finish()
{
    m_painter->end();
}
