#pragma once

// The font of the module's forms: Tahoma 8 as the host's forms use it (11
// pixels at 96 dpi); where it is not installed, DejaVu Sans one pixel
// smaller, which is as wide as Tahoma, so the captions fit the places they
// were laid out for.

#include <QFont>

QFont FormFont();
