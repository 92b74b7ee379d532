#pragma once

// Marks what the VelborDocStore shared library exports; the build hides everything else.
#define VELBORDOCSTORE_EXPORT __attribute__((visibility("default")))
