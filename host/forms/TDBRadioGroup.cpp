#include "TDBRadioGroup.h"

#include "TField.h"
#include "TFieldDataLink.h"

#include <QButtonGroup>
#include <QRadioButton>

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    // The write-back is empty because a click stores its value at once and never leaves anything
    // pending.
    m_link = new TFieldDataLink(this, [this] { reload(); }, [] {});
    m_group = new QButtonGroup(this);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { clicked(id); });
}

TDBRadioGroup::~TDBRadioGroup() = default;

void TDBRadioGroup::SetItems(const QStringList &items, const QStringList &values, int columns)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    m_values = values;
    m_columns = qMax(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        // The name is built from the group's own object name at this moment, so that has to be set
        // before the items.
        button->setObjectName(objectName() + QStringLiteral("_") + QString::number(i));
        m_group->addButton(button, i);
        m_buttons << button;
        button->show();
    }
    placeButtons();
    reload();
}

int TDBRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

QRadioButton *TDBRadioGroup::Button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void TDBRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    placeButtons();
}

QString TDBRadioGroup::valueOf(int index) const
{
    if (index < m_values.size())
        return m_values[index];
    // Items beyond the given values store their caption without the accelerator mark: "&Alta"
    // gives "Alta".
    return QString(m_items.value(index)).remove(QLatin1Char('&'));
}

// As the VCL's radio group: columns of equal width, rows of equal height,
// inside the frame below the caption; a button taller than its row is cut
// to the row.
void TDBRadioGroup::placeButtons()
{
    if (m_buttons.isEmpty())
        return;
    const QRect area = contentsRect();
    const int indent = 5;
    // Rounded up: 5 buttons in 2 columns give (5 + 2 - 1) / 2 = 3 rows.
    const int rows = int((m_buttons.size() + m_columns - 1) / m_columns);
    const int columnWidth = (area.width() - indent) / m_columns;
    const int rowHeight = qMax(1, area.height() / rows);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int row = i / m_columns;
        const int column = i % m_columns;
        const int buttonHeight = qMin(rowHeight, m_buttons[i]->sizeHint().height());
        m_buttons[i]->setGeometry(area.left() + indent + column * columnWidth,
                                  area.top() + row * rowHeight + (rowHeight - buttonHeight) / 2, columnWidth - 4,
                                  buttonHeight);
    }
}

void TDBRadioGroup::reload()
{
    const TField *field = Field();
    const QString value = field && !field->IsNull() ? field->AsString().trimmed() : QString();
    int index = -1;
    for (int i = 0; field && !field->IsNull() && i < m_buttons.size(); ++i)
        if (valueOf(i) == value)
            index = i;
    if (index == ItemIndex())
        return;
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    m_group->setExclusive(true);
}

void TDBRadioGroup::clicked(int index)
{
    // If the change is refused or fails, the link reloads the control, which moves the check mark
    // back to the stored value.
    m_link->ApplyUserChange(m_readOnly, [&] { Field()->setAsString(valueOf(index)); });
}
