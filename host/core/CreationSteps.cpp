#include "CreationSteps.h"

namespace {
// A plain pointer, so that nothing runs when the library loads.
ICreationObserver *s_observer = nullptr;
}

ICreationObserver::~ICreationObserver() = default;

void SetCreationObserver(ICreationObserver *observer)
{
    s_observer = observer;
}

void CreationStep(const char *step)
{
    if (s_observer)
        s_observer->StepReached(step);
}
