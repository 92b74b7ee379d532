#pragma once

// Marks what the VelborBase shared library exports; the build hides everything else.
#define VELBORBASE_EXPORT __attribute__((visibility("default")))
