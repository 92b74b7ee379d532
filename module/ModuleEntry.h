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
    std::u16string_view protocolo; // 2
    std::u16string_view aliasCnx;  // 3
    std::u16string_view servidor;  // 4
    std::u16string_view usuario;   // 5
    std::u16string_view clave;     // 6
    std::u16string_view empresa;   // 7
    std::u16string_view parHpv;    // 8
    std::u16string_view version;   // 9, "version;date"
};

namespace ModuleEntry {

// Returns the window handle of the approval form, or 0.
uintptr_t Cargar(const TLoadParameters &parameters) noexcept;
void Descargar() noexcept;
void CambiarAltura(int32_t n) noexcept;
void CambiarTamano(int32_t a, int32_t b) noexcept;
// Converts both texts, then resizes.
void CambiarTamanoTexto(std::u16string_view a, std::u16string_view b) noexcept;

} // namespace ModuleEntry
