#pragma once

// Small pieces the data-aware controls and the forms share: the colour of a
// control's editing area (the VCL's Color property, kept when the control is
// disabled, as the host's grey display fields are), and the scaling of a
// hand-placed layout with its font (the VCL's scaled forms).

#include "VelborFormsExport.h"

#include <QColor>

class QWidget;

VELBORFORMS_EXPORT void SetControlColor(QWidget *control, const QColor &color);
VELBORFORMS_EXPORT QColor ControlColor(const QWidget *control);

// From now on the widgets placed by hand inside the container keep the
// places and sizes they have now in proportion to its font: when the font
// grows (the host's larger text sizes), every position and size is scaled by
// the ratio of the font's pixel size to today's, so that what fits today
// fits then and nothing runs into its neighbour; the container's minimum
// size is scaled too, so a scroll area around it scrolls to the rest.
// Widgets managed by a layout are left to it; captions grow further when
// their text needs it. Widgets created later are not scaled.
VELBORFORMS_EXPORT void ScaleWithFont(QWidget *container);
