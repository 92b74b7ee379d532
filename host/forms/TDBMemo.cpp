#include "TDBMemo.h"

#include "TApplication.h"
#include "TField.h"
#include "TFieldDataLink.h"

TDBMemo::TDBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    m_link = new TFieldDataLink(this, [this] { reload(); },
                                [this] { Field()->setAsString(toPlainText()); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            typed();
    });
    reload();
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    reload();
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    TApplication::Guarded([this] { m_link->UpdateRecord(); });
}

void TDBMemo::keyPressEvent(QKeyEvent *event)
{
    if (RestoreOnEscape(event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::reload()
{
    const TField *field = Field();
    // Every move reloads every control: the document is built again only for
    // another text, and the read-only setting (which the editor announces
    // with an event even when it stays) only when it changes.
    if (const bool readOnly = !m_link->CanModify(m_readOnly); readOnly != isReadOnly())
        setReadOnly(readOnly);
    const QString shown = field ? field->AsString() : QString();
    if (shown == toPlainText())
        return;
    m_loading = true;
    setPlainText(shown);
    m_loading = false;
}

void TDBMemo::typed()
{
    if (!m_link->Modified()) {
        // The first keystroke is already in the document here. Text and cursor are saved so that a
        // reload while entering edit state cannot lose them; setPlainText() also sends the cursor
        // to the start.
        const QString text = toPlainText();
        const int position = textCursor().position();
        if (!m_link->ApplyUserChange(m_readOnly, {}))
            return;
        m_loading = true;
        setPlainText(text);
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        m_loading = false;
    }
    m_link->setModified(true);
}
