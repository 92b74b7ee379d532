#pragma once

// Named points in the constructors and creation handlers of the module's
// objects, so that tests can make a step of the load fail and watch the order
// of the steps. Production never sets either hook.
//
// The environment variable ZELVANO_TEST_FAIL holds a comma-separated list of
// point names ("TFrmZelvano.FormCreate,TFrmUsuario.Create"); a listed point
// throws. The observer reaches only tests that link the static libraries.

#include <functional>

// Point names: "<class>.Create" for a constructor, "<class>.<handler>" for a
// creation handler.
void TestPoint(const char *name);

using TTestPointObserver = std::function<void(const char *name)>;
// Called at every point before it may fail; an empty observer removes it.
void SetTestPointObserver(TTestPointObserver observer);
