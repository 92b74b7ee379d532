#pragma once

// Marks what the VelborCore shared library exports; the build hides everything else.
#define VELBORCORE_EXPORT __attribute__((visibility("default")))
