#pragma once

// Marks what the VelborAppServer shared library exports; the build hides everything else.
#define VELBORAPPSERVER_EXPORT __attribute__((visibility("default")))
