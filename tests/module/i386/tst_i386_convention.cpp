// The exports' calling conventions on 32-bit x86, checked the way the host
// calls them: hand-written assembly loads EAX, EDX and ECX, pushes the stack
// arguments in the host's order on a stack aligned to 4 bytes only, calls
// the export and measures how far the stack pointer moved. The real export
// layer runs against a recording stand-in for the rest of the module.

#include "CZelvano.h"
#include "RecordingEntry.h"
#include "ServerIdentity.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if !defined(__i386__)
#error "this test is built with -m32"
#endif

// hostCall(fn, regs[3], stack, count, pad, &moved): lowers the stack by pad
// bytes, pushes stack[0], stack[1], ... in that order, loads EAX, EDX, ECX
// from regs, calls fn, and stores in moved the stack pointer after the call
// minus the stack pointer before the pushes (0 when the callee removed every
// argument). Returns EAX.
extern "C" uint32_t hostCall(const void *fn, const uint32_t *regs, const uint32_t *stack,
                             uint32_t count, uint32_t pad, int32_t *moved);
asm(R"(
    .text
    .globl hostCall
    .type hostCall, @function
hostCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl 24(%ebp), %esp
    movl %esp, %ebx
    movl 16(%ebp), %esi
    movl 20(%ebp), %ecx
    xorl %edi, %edi
1:  cmpl %ecx, %edi
    jae 2f
    pushl (%esi,%edi,4)
    incl %edi
    jmp 1b
2:  movl 12(%ebp), %esi
    movl 0(%esi), %eax
    movl 4(%esi), %edx
    movl 8(%esi), %ecx
    call *8(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    movl 28(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size hostCall, .-hostCall
)");

namespace {

int failures = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

uint32_t word(const void *p)
{
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

const uint32_t kUnused = 0xdeadbeef;

struct TCall
{
    uint32_t result = 0;
    std::vector<int32_t> moved;   // per padding
    std::vector<unsigned> misalignment;
};

// Calls fn once per stack padding 0, 4, 8, 12.
TCall call(const void *fn, std::vector<uint32_t> regs, const std::vector<uint32_t> &stack)
{
    regs.resize(3, kUnused);
    TCall c;
    for (uint32_t pad = 0; pad < 16; pad += 4) {
        int32_t moved = 1;
        Recorded().misalignment = 99;
        c.result = hostCall(fn, regs.data(), stack.data(), uint32_t(stack.size()), pad, &moved);
        c.moved.push_back(moved);
        c.misalignment.push_back(Recorded().misalignment);
    }
    return c;
}

void checkStack(const std::string &name, const TCall &c, size_t bytes, bool reachesModule = true)
{
    bool removed = true;
    bool aligned = true;
    for (size_t k = 0; k < c.moved.size(); ++k) {
        removed = removed && c.moved[k] == 0;
        aligned = aligned && (!reachesModule || c.misalignment[k] == 0);
    }
    check(removed, name + " removes its " + std::to_string(bytes) + " bytes of stack arguments");
    if (reachesModule)
        check(aligned, name + " realigns the stack for the module");
}

std::u16string text(const char16_t *p)
{
    return p ? std::u16string(p) : std::u16string();
}

// A host counted text: reference count, length, characters, null.
struct THostText
{
    explicit THostText(const std::u16string &s) : block(2 + s.size() / 2 + 1, 0)
    {
        block[0] = -1;
        block[1] = int32_t(s.size());
        std::memcpy(&block[2], s.data(), s.size() * 2);
    }
    const char16_t *data() const { return reinterpret_cast<const char16_t *>(&block[2]); }
    std::vector<int32_t> block;
};

} // namespace

int main()
{
    const std::u16string values[9] = {u"", u"protocolo", u"alias", u"servidor", u"usuario",
                                      u"clave", u"empresa", u"\"AND A.CAS_CONT = 1\"", u"7.1;2024-05-01"};
    const std::vector<std::u16string> expected(values + 1, values + 9);

    // VOpLoadDll: parameters 1 to 3 in EAX, EDX, ECX; 4 to 9 pushed 4 first.
    {
        BSTR wide[10] = {};
        for (int k = 2; k <= 9; ++k)
            wide[k] = SysAllocStringLen(values[k - 1].data(), uint32_t(values[k - 1].size()));
        Recorded() = {};
        const TCall c = call(reinterpret_cast<const void *>(&VOpLoadDll),
                             {0x11223344u, word(wide[2]), word(wide[3])},
                             {word(wide[4]), word(wide[5]), word(wide[6]), word(wide[7]), word(wide[8]), word(wide[9])});
        check(Recorded().call == "Cargar" && Recorded().value == 0x11223344u, "VOpLoadDll: parameter 1 from EAX");
        check(Recorded().texts == expected, "VOpLoadDll: parameters 2 to 9 in order");
        check(c.result == kRecordedHandle, "VOpLoadDll: the handle in EAX");
        checkStack("VOpLoadDll", c, 24);
        for (BSTR w : wide)
            SysFreeString(w);
    }

    // VOpLoadDllW: stdcall, all nine pushed last first.
    {
        Recorded() = {};
        const TCall c = call(reinterpret_cast<const void *>(&VOpLoadDllW), {},
                             {word(values[8].c_str()), word(values[7].c_str()), word(values[6].c_str()),
                              word(values[5].c_str()), word(values[4].c_str()), word(values[3].c_str()),
                              word(values[2].c_str()), word(values[1].c_str()), 0x55667788u});
        check(Recorded().call == "Cargar" && Recorded().value == 0x55667788u, "VOpLoadDllW: parameter 1");
        check(Recorded().texts == expected, "VOpLoadDllW: parameters 2 to 9 in order");
        check(c.result == kRecordedHandle, "VOpLoadDllW: the handle in EAX");
        checkStack("VOpLoadDllW", c, 36);
    }

    {
        Recorded() = {};
        const TCall c = call(reinterpret_cast<const void *>(&VOpUnLoadDll), {}, {});
        check(Recorded().call == "Descargar" && Recorded().calls == 4, "VOpUnLoadDll reaches the unload");
        checkStack("VOpUnLoadDll", c, 0);
    }

    // The identity exports: the variable's address in EAX, or pushed for the W forms.
    struct TIdentity
    {
        const char *name;
        const void *wide;
        const void *pointer;
        const char16_t *value;
    };
    const TIdentity identities[] = {
        {"getServerGuidNet", reinterpret_cast<const void *>(&getServerGuidNet),
         reinterpret_cast<const void *>(&getServerGuidNetW), kServerGUIDNet},
        {"getServerNameNet", reinterpret_cast<const void *>(&getServerNameNet),
         reinterpret_cast<const void *>(&getServerNameNetW), kServerNameNet},
        {"getServerPublicT", reinterpret_cast<const void *>(&getServerPublicT),
         reinterpret_cast<const void *>(&getServerPublicTW), kPublicKeyToken},
    };
    for (const TIdentity &id : identities) {
        const std::string name = id.name;
        BSTR variable = SysAllocString(u"anterior");
        const TCall c = call(id.wide, {word(&variable)}, {});
        check(text(variable) == id.value && SysStringLen(variable) == text(id.value).size(),
              name + ": a wide text with the value in the variable from EAX");
        checkStack(name, c, 0, false);
        SysFreeString(variable);

        const char16_t *pointer = nullptr;
        const TCall w = call(id.pointer, {}, {word(&pointer)});
        check(pointer == id.value && w.result == word(id.value),
              name + "W: the constant stored and returned in EAX");
        checkStack(name + "W", w, 4, false);
    }

    {
        Recorded() = {};
        const TCall c = call(reinterpret_cast<const void *>(&CambiarAltura), {uint32_t(-655)}, {});
        check(Recorded().call == "CambiarAltura" && Recorded().a == -655, "CambiarAltura: n from EAX");
        checkStack("CambiarAltura", c, 0);
    }
    {
        Recorded() = {};
        const TCall c = call(reinterpret_cast<const void *>(&CambiarTamano), {898u, 655u}, {});
        check(Recorded().call == "CambiarTamano" && Recorded().a == 898 && Recorded().b == 655,
              "CambiarTamano: a from EAX, b from EDX");
        checkStack("CambiarTamano", c, 0);
    }
    {
        const THostText a(u"640"), b(u"480");
        Recorded() = {};
        const TCall c = call(reinterpret_cast<const void *>(&CambiarTamanoW), {}, {word(b.data()), word(a.data())});
        check(Recorded().call == "CambiarTamanoTexto"
                  && Recorded().texts == std::vector<std::u16string>{u"640", u"480"},
              "CambiarTamanoW: two host counted texts in order");
        checkStack("CambiarTamanoW", c, 8);
    }

    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
