#pragma once

// Counts the presses of one key that reach a widget: the keys a control
// passes on to its window (its form's cancel or default button).

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

class KeysReaching : public QObject
{
public:
    KeysReaching(QWidget *widget, Qt::Key key) : QObject(widget), m_key(key) { widget->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == m_key)
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    Qt::Key m_key;
};
