#pragma once

// The named steps in which a module's objects come into being:
// "<class>.Create" for a constructor, "<class>.<handler>" for a creation
// handler. Each object announces its steps as it reaches them. An observer
// that the host installs sees them in order and may stop one by throwing, as
// a failing constructor or handler would; without one a step does nothing.

#include "VelborCoreExport.h"

class VELBORCORE_EXPORT ICreationObserver
{
public:
    virtual ~ICreationObserver();
    virtual void StepReached(const char *step) = 0;
};

// Installs the observer of every later step (not owned); null removes it.
VELBORCORE_EXPORT void SetCreationObserver(ICreationObserver *observer);
VELBORCORE_EXPORT void CreationStep(const char *step);
