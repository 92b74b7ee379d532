/*
 * Keeps a check box and its field in step: the data link calls reload to show the field, and a
 * click goes through toggled to write it.
 */
#include "TDBCheckBox.h"

#include "TField.h"
#include "TFieldDataLink.h"

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    m_link = new TFieldDataLink(this, [this] { reload(); }, [] {});
    // Unlike a state-change signal, clicked is not emitted by setChecked, so reload never writes
    // back to the field.
    connect(this, &QCheckBox::clicked, this, [this] { toggled(); });
    reload();
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::SetValueChecked(const QString &value)
{
    m_valueChecked = value;
    reload();
}

void TDBCheckBox::SetValueUnchecked(const QString &value)
{
    m_valueUnchecked = value;
    reload();
}

void TDBCheckBox::reload()
{
    const TField *field = Field();
    setChecked(field && field->AsString().trimmed().compare(m_valueChecked, Qt::CaseInsensitive) == 0);
}

void TDBCheckBox::toggled()
{
    // Read first, because entering edit state can reload the box and undo the click.
    const bool wanted = isChecked();
    m_link->ApplyUserChange(m_readOnly, [&] { Field()->setAsString(wanted ? m_valueChecked : m_valueUnchecked); });
}
