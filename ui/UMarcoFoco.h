#pragma once

// TMarcoFoco: the keyboard focus made visible whatever the style draws. The
// control of a window that has the focus gets a frame in the highlight
// colour over its border, painted after the control paints itself. Styles
// do not all show it: Fusion draws a focused default button exactly as an
// unfocused one, and an auto-raised tool button's focus only after a Tab.

#include <QObject>
#include <QPointer>

class QWidget;

class TMarcoFoco : public QObject
{
public:
    // Frames the focused controls of window (not those of the windows it
    // owns, which frame their own); owned by window.
    explicit TMarcoFoco(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focused);

    QWidget &m_window;
    QPointer<QWidget> m_control;
};
