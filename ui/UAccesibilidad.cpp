/*
 * Walks a window's table and writes each entry's texts onto the child widget found by object name,
 * so it must run after those children exist and are named.
 */
#include "UAccesibilidad.h"

#include <QRadioButton>
#include <QWidget>

void NombrarControles(QWidget &ventana, std::span<const TControlAccesible> controles)
{
    for (const TControlAccesible &control : controles) {
        auto *widget = ventana.findChild<QWidget *>(control.objeto.toString());
        // An entry that matches no control is skipped.
        if (!widget)
            continue;
        widget->setAccessibleName(control.nombre.toString());
        widget->setAccessibleDescription(control.descripcion.toString());
        // Each item reads its own caption and tells what its group holds.
        for (QRadioButton *item : widget->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            item->setAccessibleDescription(control.descripcion.toString());
    }
}
