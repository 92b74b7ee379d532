#pragma once

// Marks what the VelborData shared library exports; the build hides everything else.
#define VELBORDATA_EXPORT __attribute__((visibility("default")))
