// A stand-in for the module behind the export layer: it records what each
// call of ModuleEntry received, and how the stack was aligned when it ran.

#include "RecordingEntry.h"

#include <cstdint>

TRecord &Recorded()
{
    static TRecord record;
    return record;
}

namespace {

void enter(const char *call)
{
    // A 16-byte aligned local lands on a 16-byte boundary only when the
    // stack was aligned as the compiler assumes.
    alignas(16) volatile char probe[16] = {};
    // Hidden from the optimiser, which would take the alignment as given.
    uintptr_t address = reinterpret_cast<uintptr_t>(&probe[0]);
    asm volatile("" : "+r"(address));
    Recorded().call = call;
    Recorded().misalignment = unsigned(address % 16);
    ++Recorded().calls;
}

} // namespace

namespace ModuleEntry {

uintptr_t Load(const TLoadParameters &p) noexcept
{
    enter("Cargar");
    TRecord &r = Recorded();
    r.value = p.value;
    r.texts = {std::u16string(p.protocol), std::u16string(p.connectionAlias), std::u16string(p.server),
               std::u16string(p.user), std::u16string(p.password), std::u16string(p.company),
               std::u16string(p.filter), std::u16string(p.version)};
    return kRecordedHandle;
}

void Unload() noexcept
{
    enter("Descargar");
}

void CambiarAltura(int32_t n) noexcept
{
    enter("CambiarAltura");
    Recorded().a = n;
}

void CambiarTamano(int32_t a, int32_t b) noexcept
{
    enter("CambiarTamano");
    Recorded().a = a;
    Recorded().b = b;
}

void ResizeFromText(std::u16string_view a, std::u16string_view b) noexcept
{
    enter("CambiarTamanoTexto");
    Recorded().texts = {std::u16string(a), std::u16string(b)};
}

} // namespace ModuleEntry
