#pragma once

// Marks what the VelborDocClient shared library exports; the build hides everything else.
#define VELBORDOCCLIENT_EXPORT __attribute__((visibility("default")))
