#pragma once

// Bounds on text that reaches the framework from outside (the host's filter
// parameter, statement texts sent to the application server). A reader that
// recurses over such text refuses it beyond these bounds with its own error
// instead of letting the input decide how deep the call stack grows: the
// host's user-interface thread, where the module runs, has a 1 MiB stack.

#include <QtGlobal>

namespace InputLimits {

// The host keeps lengths as 16-bit signed counts: its filter parameter, and so
// the condition clause taken from it, holds at most this many UTF-16 code units.
constexpr qsizetype kMaxHostText = 32767;

// Levels of nesting (parentheses, NOT prefixes, calls inside calls) a reader
// follows. A filter or statement written by hand or by a program nests a few
// levels; 200 is far beyond that, and at the well under 1 KiB of stack a level
// costs (about 2 KiB under AddressSanitizer) it leaves most of a 1 MiB stack
// to the code around the reader.
constexpr int kMaxNesting = 200;

} // namespace InputLimits
