#pragma once

// What the export layer calls: the load and unload sequence and the resize
// calls of UCrearPrograma, with the boundary texts already turned into views.
// Plain C++ without Qt, so that the 32-bit convention test can put a
// recording stand-in behind the real export layer. Nothing here throws: every
// error is handed to the application's exception handling.

#include <cstdint>
#include <string_view>

struct TLoadParameters
{
    uint32_t value = 0;            // parameter 1, not read
    std::u16string_view protocol; // 2
    std::u16string_view connectionAlias; // 3
    std::u16string_view server;    // 4
    std::u16string_view user;      // 5
    std::u16string_view password;  // 6
    std::u16string_view company;   // 7
    std::u16string_view filter;    // 8
    std::u16string_view version;   // 9, "version;date"
};

namespace ModuleEntry {

// Returns the window handle of the approval form, or 0.
uintptr_t Load(const TLoadParameters &parameters) noexcept;
void Unload() noexcept;
void CambiarAltura(int32_t n) noexcept;
void CambiarTamano(int32_t a, int32_t b) noexcept;
// Converts both texts, then resizes.
void ResizeFromText(std::u16string_view a, std::u16string_view b) noexcept;

} // namespace ModuleEntry
