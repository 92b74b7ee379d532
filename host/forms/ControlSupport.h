#pragma once

// Small pieces the data-aware controls share: the colour of a control's
// editing area (the VCL's Color property, kept when the control is disabled,
// as the host's grey display fields are).

#include "VelborFormsExport.h"

#include <QColor>

class QWidget;

VELBORFORMS_EXPORT void SetControlColor(QWidget *control, const QColor &color);
VELBORFORMS_EXPORT QColor ControlColor(const QWidget *control);
