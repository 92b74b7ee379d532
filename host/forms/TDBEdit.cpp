#include "TDBEdit.h"

#include "TApplication.h"
#include "TField.h"
#include "TFieldDataLink.h"

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link = new TFieldDataLink(this, [this] { reload(); },
                                [this] { Field()->setAsString(text()); });
    connect(this, &QLineEdit::textEdited, this, [this] { typed(); });
    connect(this, &QLineEdit::editingFinished, this,
            [this] { TApplication::Guarded([this] { m_link->UpdateRecord(); }); });
    reload();
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    reload();
}

void TDBEdit::SetMaxLength(int length)
{
    m_maxLength = length;
    reload();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (RestoreOnEscape(event))
        return;
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::reload()
{
    const TField *field = Field();
    setReadOnly(!m_link->CanModify(m_readOnly));
    int limit = m_maxLength > 0 ? m_maxLength : 32767;
    if (field && field->Size() > 0 && field->Size() < limit)
        limit = field->Size();
    // Every move and state change reloads every control: only a changed
    // limit or text is laid out again, and then the text shows from its
    // start (a new limit sets the text again, which leaves the cursor at
    // its end).
    bool laidOut = false;
    if (limit != maxLength()) {
        setMaxLength(limit);
        laidOut = true;
    }
    const QString shown = field ? field->DisplayText() : QString();
    if (shown != text()) {
        setText(shown);
        laidOut = true;
    }
    if (laidOut)
        setCursorPosition(0);
}

void TDBEdit::typed()
{
    if (!m_link->Modified()) {
        const QString text = this->text();
        const int position = cursorPosition();
        if (!m_link->ApplyUserChange(m_readOnly, {}))
            return;
        setText(text);
        setCursorPosition(position);
    }
    m_link->setModified(true);
}
