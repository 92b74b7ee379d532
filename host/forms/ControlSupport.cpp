#include "ControlSupport.h"

#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPointer>
#include <QWidget>

void SetControlColor(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    // Editing areas paint with Base and plain widgets with Window, so both roles are set and the
    // colour shows on either kind.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, color);
        palette.setColor(group, QPalette::Window, color);
    }
    control->setPalette(palette);
}

QColor ControlColor(const QWidget *control)
{
    return control->palette().color(QPalette::Active, QPalette::Base);
}

namespace {

// The container's hand-placed widgets as they were laid out for its font of
// then, applied again at the scale of each later font.
class TFontScale : public QObject
{
public:
    explicit TFontScale(QWidget *container)
        : QObject(container), m_container(container), m_pixelSize(pixelSize(container)),
          m_minimumSize(container->minimumSize())
    {
        for (QWidget *widget : container->findChildren<QWidget *>()) {
            const QWidget *parent = widget->parentWidget();
            if (!widget->isWindow() && parent && !parent->layout())
                m_places.append({widget, widget->geometry()});
        }
        container->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_container && event->type() == QEvent::FontChange)
            apply(double(pixelSize(m_container)) / m_pixelSize);
        return QObject::eventFilter(watched, event);
    }

private:
    struct TPlace
    {
        QPointer<QWidget> widget;
        QRect geometry;
    };

    static int pixelSize(const QWidget *widget) { return qMax(1, QFontInfo(widget->font()).pixelSize()); }

    // Edges are scaled, not sizes, so that neighbours that touched still
    // touch and none overlaps after rounding.
    static QRect scaled(const QRect &rect, double factor)
    {
        const QPoint topLeft(qRound(rect.left() * factor), qRound(rect.top() * factor));
        const QPoint end(qRound((rect.left() + rect.width()) * factor), qRound((rect.top() + rect.height()) * factor));
        return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
    }

    void apply(double factor)
    {
        m_container->setMinimumSize(scaled(QRect(QPoint(), m_minimumSize), factor).size());
        for (const TPlace &place : std::as_const(m_places)) {
            if (!place.widget)
                continue;
            QRect geometry = scaled(place.geometry, factor);
            if (qobject_cast<QLabel *>(place.widget))
                geometry.setSize(geometry.size().expandedTo(place.widget->sizeHint()));
            place.widget->setGeometry(geometry);
        }
    }

    QWidget *m_container;
    int m_pixelSize;
    QSize m_minimumSize;
    QList<TPlace> m_places;
};

} // namespace

void ScaleWithFont(QWidget *container)
{
    new TFontScale(container);
}
