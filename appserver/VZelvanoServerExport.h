#pragma once

// Marks what the VZelvanoServer shared library exports; the build hides everything else.
#define VZELVANOSERVER_EXPORT __attribute__((visibility("default")))
