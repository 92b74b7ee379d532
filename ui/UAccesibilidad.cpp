#include "UAccesibilidad.h"

#include <QRadioButton>
#include <QWidget>

void NameControls(QWidget &window, std::span<const TAccessibleControl> controls)
{
    for (const TAccessibleControl &control : controls) {
        auto *widget = window.findChild<QWidget *>(control.object.toString());
        if (!widget)
            continue;
        widget->setAccessibleName(control.name.toString());
        widget->setAccessibleDescription(control.description.toString());
        // Each item reads its own caption and tells what its group holds.
        for (QRadioButton *item : widget->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            item->setAccessibleDescription(control.description.toString());
    }
}
