#pragma once

// Marks what the VelborForms shared library exports; the build hides everything else.
#define VELBORFORMS_EXPORT __attribute__((visibility("default")))
