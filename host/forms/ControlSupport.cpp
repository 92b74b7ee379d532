/*
 * Sets and reads a control's background through its palette, without style sheets.
 */
#include "ControlSupport.h"

#include <QPalette>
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
