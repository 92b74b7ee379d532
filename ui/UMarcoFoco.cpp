#include "UMarcoFoco.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

TMarcoFoco::TMarcoFoco(QWidget &window) : QObject(&window), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void TMarcoFoco::follow(QWidget *focused)
{
    if (m_control) {
        m_control->removeEventFilter(this);
        m_control->update();
    }
    // isAncestorOf stays inside one window.
    m_control = focused && m_window.isAncestorOf(focused) ? focused : nullptr;
    if (m_control) {
        m_control->installEventFilter(this);
        m_control->update();
    }
}

bool TMarcoFoco::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control || event->type() != QEvent::Paint)
        return false;
    // The control paints itself first; the frame goes over its border.
    static_cast<QObject *>(m_control)->event(event);
    QPainter painter(m_control);
    painter.setPen(QPen(m_control->palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2 pixel pen straddles its line, so an inset of 1 keeps the whole stroke inside the
    // control.
    painter.drawRect(QRectF(m_control->rect()).adjusted(1, 1, -1, -1));
    // Passing the event on would paint the control again over the frame.
    return true;
}
