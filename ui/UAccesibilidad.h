#pragma once

// What a screen reader tells of the controls of the module's windows: each
// control's accessible name (what it is, as its caption or label reads) and
// description (what it holds or does), given by object name in one table per
// window, so that every window names its controls the same way.

#include <QStringView>
#include <span>

class QWidget;

struct TAccessibleControl
{
    QStringView object;        // the control's object name
    QStringView name;
    QStringView description;
};

// Gives the controls of window that the table names their name and
// description; the items of a radio group are described as their group.
void NameControls(QWidget &window, std::span<const TAccessibleControl> controls);
