#pragma once

// Marks what the VelborPlatform shared library exports; the build hides everything else.
#define VELBORPLATFORM_EXPORT __attribute__((visibility("default")))
