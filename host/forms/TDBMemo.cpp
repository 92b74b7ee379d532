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

void TDBMemo::reload()
{
    const TField *field = Field();
    m_loading = true;
    setReadOnly(!m_link->CanModify(m_readOnly));
    setPlainText(field ? field->AsString() : QString());
    m_loading = false;
}

void TDBMemo::typed()
{
    if (!m_link->Modified()) {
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
