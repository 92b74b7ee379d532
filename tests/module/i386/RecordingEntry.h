#pragma once

// What the recording stand-in of the module saw at its last call.

#include "ModuleEntry.h"

#include <string>
#include <vector>

inline constexpr uintptr_t kRecordedHandle = 0x1234abcd;

struct TRecord
{
    std::string call;
    unsigned calls = 0;
    unsigned misalignment = 0;   // of the stack, in bytes from a 16-byte boundary
    uint32_t value = 0;
    int32_t a = 0;
    int32_t b = 0;
    std::vector<std::u16string> texts;
};

TRecord &Recorded();
