#pragma once

// The twelve exports of the CZelvano module, as the host calls them. Plain
// C++ without Qt: the host side and the 32-bit convention test include it.
//
// On 32-bit x86 the host uses two conventions. Its register convention passes
// the first three arguments in EAX, EDX and ECX, pushes the rest first
// argument first and lets the callee remove them; GCC's regparm(3) with
// stdcall is that convention when the stack arguments are declared in reverse
// order, as VOpLoadDll does below. The W forms are stdcall. The host keeps
// only 4-byte stack alignment, so the exports realign the stack on entry.
// Elsewhere the exports use the platform's C convention and natural order.
//
// Texts: BSTR is a wide text (WideText.h); the W forms take null-terminated
// UTF-16 pointers; CambiarTamanoW takes host counted texts. Null is the empty
// text everywhere, and every text passed in stays the caller's.

#include "WideText.h"

#include <cstdint>

#if defined(__i386__)
#define ZELVANO_REALIGN __attribute__((force_align_arg_pointer))
#define ZELVANO_REGISTER __attribute__((regparm(3), stdcall, force_align_arg_pointer))
#define ZELVANO_STDCALL __attribute__((stdcall, force_align_arg_pointer))
#else
#define ZELVANO_REALIGN
#define ZELVANO_REGISTER
#define ZELVANO_STDCALL
#endif

#define ZELVANO_API __attribute__((visibility("default")))

extern "C" {

// Load parameters: 1 a 32-bit value (not read), 2 protocol, 3 connection
// alias, 4 server, 5 user, 6 password, 7 company, 8 filter parameter,
// 9 "version;date". Returns the window handle of the approval form, 0 when
// the load failed (the error has then been shown).
#if defined(__i386__)
ZELVANO_API uintptr_t ZELVANO_REGISTER VOpLoadDll(uint32_t p1, BSTR p2, BSTR p3,
                                                   BSTR p9, BSTR p8, BSTR p7, BSTR p6, BSTR p5, BSTR p4);
#else
ZELVANO_API uintptr_t VOpLoadDll(uint32_t p1, BSTR p2, BSTR p3, BSTR p4, BSTR p5, BSTR p6,
                                 BSTR p7, BSTR p8, BSTR p9);
#endif
ZELVANO_API uintptr_t ZELVANO_STDCALL VOpLoadDllW(uint32_t p1, const char16_t *p2, const char16_t *p3,
                                                   const char16_t *p4, const char16_t *p5,
                                                   const char16_t *p6, const char16_t *p7,
                                                   const char16_t *p8, const char16_t *p9);
ZELVANO_API void ZELVANO_REALIGN VOpUnLoadDll();

// The variable must hold null or a wide text, which is released; it receives
// a new one that the caller releases.
ZELVANO_API void ZELVANO_REGISTER getServerGuidNet(BSTR *variable);
ZELVANO_API void ZELVANO_REGISTER getServerNameNet(BSTR *variable);
ZELVANO_API void ZELVANO_REGISTER getServerPublicT(BSTR *variable);

// Store and return a constant of the module, valid while it is loaded; the
// caller must not release it.
ZELVANO_API const char16_t *ZELVANO_STDCALL getServerGuidNetW(const char16_t **variable);
ZELVANO_API const char16_t *ZELVANO_STDCALL getServerNameNetW(const char16_t **variable);
ZELVANO_API const char16_t *ZELVANO_STDCALL getServerPublicTW(const char16_t **variable);

ZELVANO_API void ZELVANO_REGISTER CambiarAltura(int32_t n);
ZELVANO_API void ZELVANO_REGISTER CambiarTamano(int32_t a, int32_t b);
// Two decimal integers as host counted texts.
ZELVANO_API void ZELVANO_STDCALL CambiarTamanoW(const char16_t *a, const char16_t *b);

} // extern "C"
