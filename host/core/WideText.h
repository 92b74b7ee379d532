#pragma once

// Texts as they cross the module's library boundary.
//
// A wide text (BSTR) points at UTF-16 code units that are preceded by their
// length in bytes as a 32-bit integer and followed by a null code unit; the
// null pointer is the empty text. A host counted text points at UTF-16 code
// units preceded by their length in characters (32-bit, immediately before
// the first unit) and, before that, a 32-bit reference count.
//
// This unit is plain C++ without Qt: the 32-bit calling-convention test builds
// it with -m32 where no 32-bit Qt exists.

#include "VelborBaseExport.h"

#include <cstddef>
#include <cstdint>

using BSTR = char16_t *;

extern "C" {
// Allocates a wide text holding the len units at text (or len zero units when
// text is null). Returns null when memory runs out.
VELBORBASE_EXPORT BSTR SysAllocStringLen(const char16_t *text, uint32_t len);
// Allocates a copy of a null-terminated UTF-16 text; null gives null.
VELBORBASE_EXPORT BSTR SysAllocString(const char16_t *text);
// Releases a wide text; null is allowed.
VELBORBASE_EXPORT void SysFreeString(BSTR text);
// Length in code units, from the byte count in front of the text; 0 for null.
VELBORBASE_EXPORT uint32_t SysStringLen(BSTR text);
// Length in bytes, as stored in front of the text; 0 for null.
VELBORBASE_EXPORT uint32_t SysStringByteLen(BSTR text);
}

// Length of a null-terminated UTF-16 text; 0 for null.
VELBORBASE_EXPORT std::size_t utf16Length(const char16_t *text);

// Length in characters of a host counted text; 0 for null.
VELBORBASE_EXPORT int32_t hostTextLength(const char16_t *text);

// Owns one wide text, as the class library's WideString does: copies allocate,
// destruction releases.
class VELBORBASE_EXPORT WideString
{
public:
    WideString() = default;
    WideString(const char16_t *text, uint32_t len);
    WideString(const WideString &other);
    WideString(WideString &&other) noexcept;
    WideString &operator=(const WideString &other);
    WideString &operator=(WideString &&other) noexcept;
    ~WideString();

    BSTR data() const noexcept { return m_text; }
    uint32_t length() const noexcept { return SysStringLen(m_text); }
    bool isEmpty() const noexcept { return length() == 0; }
    // Hands the wide text to the caller, who releases it.
    BSTR release() noexcept;

private:
    BSTR m_text = nullptr;
};
