// The export layer of CZelvano: each export turns the host's raw arguments
// into views and calls ModuleEntry; the identity exports answer from the
// module's constants without touching any state. Plain C++ without Qt (the
// 32-bit convention test builds this file alone).

#include "CZelvano.h"
#include "ModuleEntry.h"
#include "ServerIdentity.h"

namespace {

// Adapts the host's calls to ModuleEntry. Incoming texts become views with a length found by kind:
// stored with a wide text, counted up to the terminator, or read from a host text. No characters
// are copied here, so a view holds only while the caller's text lives. The identity exports bypass
// ModuleEntry and hand out constants, either as a new wide text or as a bare pointer.
std::u16string_view wideView(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

std::u16string_view utf16View(const char16_t *text)
{
    return text ? std::u16string_view(text, utf16Length(text)) : std::u16string_view();
}

// Lengths of zero or less give an empty view; a negative one cast to size_t would become enormous.
std::u16string_view hostView(const char16_t *text)
{
    const int32_t len = hostTextLength(text);
    return text && len > 0 ? std::u16string_view(text, std::size_t(len)) : std::u16string_view();
}

// The old text is released before being replaced, so an uninitialised variable would be freed as
// if it held one. A null variable is ignored.
void storeWide(BSTR *variable, const char16_t *value)
{
    if (!variable)
        return;
    SysFreeString(*variable);
    *variable = SysAllocString(value);
}

// The constant is returned even when there is no variable to store it in.
const char16_t *storeConstant(const char16_t **variable, const char16_t *value)
{
    if (variable)
        *variable = value;
    return value;
}

} // namespace

extern "C" {

#if defined(__i386__)
uintptr_t ZELVANO_REGISTER VOpLoadDll(uint32_t p1, BSTR p2, BSTR p3,
                                      BSTR p9, BSTR p8, BSTR p7, BSTR p6, BSTR p5, BSTR p4)
#else
uintptr_t VOpLoadDll(uint32_t p1, BSTR p2, BSTR p3, BSTR p4, BSTR p5, BSTR p6,
                     BSTR p7, BSTR p8, BSTR p9)
#endif
{
    return ModuleEntry::Load({p1, wideView(p2), wideView(p3), wideView(p4), wideView(p5),
                                wideView(p6), wideView(p7), wideView(p8), wideView(p9)});
}

uintptr_t ZELVANO_STDCALL VOpLoadDllW(uint32_t p1, const char16_t *p2, const char16_t *p3,
                                      const char16_t *p4, const char16_t *p5, const char16_t *p6,
                                      const char16_t *p7, const char16_t *p8, const char16_t *p9)
{
    return ModuleEntry::Load({p1, utf16View(p2), utf16View(p3), utf16View(p4), utf16View(p5),
                                utf16View(p6), utf16View(p7), utf16View(p8), utf16View(p9)});
}

void ZELVANO_REALIGN VOpUnLoadDll()
{
    ModuleEntry::Unload();
}

void ZELVANO_REGISTER getServerGuidNet(BSTR *variable)
{
    storeWide(variable, kServerGUIDNet);
}

void ZELVANO_REGISTER getServerNameNet(BSTR *variable)
{
    storeWide(variable, kServerNameNet);
}

void ZELVANO_REGISTER getServerPublicT(BSTR *variable)
{
    storeWide(variable, kPublicKeyToken);
}

const char16_t *ZELVANO_STDCALL getServerGuidNetW(const char16_t **variable)
{
    return storeConstant(variable, kServerGUIDNet);
}

const char16_t *ZELVANO_STDCALL getServerNameNetW(const char16_t **variable)
{
    return storeConstant(variable, kServerNameNet);
}

const char16_t *ZELVANO_STDCALL getServerPublicTW(const char16_t **variable)
{
    return storeConstant(variable, kPublicKeyToken);
}

void ZELVANO_REGISTER CambiarAltura(int32_t n)
{
    ModuleEntry::CambiarAltura(n);
}

void ZELVANO_REGISTER CambiarTamano(int32_t a, int32_t b)
{
    ModuleEntry::CambiarTamano(a, b);
}

void ZELVANO_STDCALL CambiarTamanoW(const char16_t *a, const char16_t *b)
{
    ModuleEntry::ResizeFromText(hostView(a), hostView(b));
}

} // extern "C"
