#include "TVelborDBgrid.h"

#include "SClientDataSet.h"
#include "TApplication.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// Column titles wider than their column end in an ellipsis, in the room the
// style leaves for a section's label.
class TGridHeader : public QHeaderView
{
public:
    explicit TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
        option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight,
                                                      sectionSize(logicalIndex) - 2 * margin);
    }
};

} // namespace

TVelborDBgrid::TVelborDBgrid(QWidget *parent) : QTableView(parent)
{
    m_model = new TDBGridModel(this);
    setHorizontalHeader(new TGridHeader(this));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyWidths(); });
    connect(m_model, &TDBGridModel::CurrentRowChanged, this, [this](int row) { followDataSet(row); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                SClientDataSet *dataSet = m_model->DataSet();
                if (m_following || !current.isValid() || !dataSet || !dataSet->Active()
                    || dataSet->RecNo() == current.row() + 1)
                    return;
                try {
                    dataSet->setRecNo(current.row() + 1);
                } catch (const std::exception &e) {
                    TApplication::Report(e);
                    followDataSet(dataSet->RecNo() - 1);
                }
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit RecordActivated(); });
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { emit TitleClick(column); });
}

void TVelborDBgrid::ShowOrder(int column, bool descending)
{
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QList<int> TVelborDBgrid::VisibleColumns() const
{
    QList<int> columns;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            columns << column;
    }
    return columns;
}

TVelborDBgrid::~TVelborDBgrid() = default;

void TVelborDBgrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

TDataSource *TVelborDBgrid::DataSource() const
{
    return m_model->DataSource();
}

void TVelborDBgrid::setDataSource(TDataSource *source)
{
    m_model->setDataSource(source);
}

void TVelborDBgrid::SetColumns(const QList<TColumn> &columns)
{
    m_model->setColumns(columns);
}

const QList<TColumn> &TVelborDBgrid::Columns() const
{
    return m_model->Columns();
}

void TVelborDBgrid::SetDefaultColWidth(int width)
{
    m_defaultColWidth = width;
    horizontalHeader()->setDefaultSectionSize(width);
    applyWidths();
}

QString TVelborDBgrid::ColumnTitle(int column) const
{
    return m_model->ColumnTitle(column);
}

void TVelborDBgrid::SetTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

void TVelborDBgrid::keyPressEvent(QKeyEvent *event)
{
    // Enter ends here and is not passed on to the parent, so it cannot also press the form's
    // default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit RecordActivated();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TVelborDBgrid::applyWidths()
{
    const QList<TColumn> &columns = m_model->Columns();
    // A width of zero or less counts as not given.
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].Width > 0 ? columns[i].Width : m_defaultColWidth);
}

void TVelborDBgrid::followDataSet(int row)
{
    m_following = true;
    if (row < 0) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        // A post or a change of the row's values tells the row again: the
        // selection is left as it is when it already shows it.
        if (index != currentIndex() || !selectionModel()->isRowSelected(row, QModelIndex()))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A hidden grid (the detail view is showing) lays out nothing; it
        // scrolls to the current row when it is shown again.
        if (isVisible())
            scrollTo(index);
    }
    m_following = false;
}
