#include "ControlSupport.h"

#include "TApplication.h"

#include <QPalette>
#include <QWidget>
#include <cstdio>

void SetControlColor(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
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

void ReportControlError(const std::exception &e)
{
    if (HasApplication())
        Application().HandleException(e);
    else
        std::fprintf(stderr, "%s\n", e.what());
}
