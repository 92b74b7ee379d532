/*
 * Allocates, measures and frees length-prefixed UTF-16 texts, and wraps them in an owning class.
 * The pointer handed out lies four bytes into its malloc block, so a text made by
 * SysAllocStringLen must be released by SysFreeString, which steps back over the prefix.
 * WideString builds on these two and turns a failed allocation into std::bad_alloc.
 */
#include "WideText.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The byte count sits in the four bytes in front of the first code unit.
constexpr std::size_t kPrefix = sizeof(uint32_t);

uint32_t *prefixOf(BSTR text)
{
    return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(text) - kPrefix);
}

} // namespace

extern "C" BSTR SysAllocStringLen(const char16_t *text, uint32_t len)
{
    // The byte count is 32-bit: refuse what would not fit in it.
    if (len > (UINT32_MAX - kPrefix - sizeof(char16_t)) / sizeof(char16_t))
        return nullptr;
    const std::size_t bytes = std::size_t(len) * sizeof(char16_t);
    auto *block = static_cast<char *>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    // The prefix leaves out the terminator: "abc" stores 6, in a block of 4 + 6 + 2 = 12 bytes.
    const uint32_t byteCount = uint32_t(bytes);
    std::memcpy(block, &byteCount, kPrefix);
    auto *units = reinterpret_cast<char16_t *>(block + kPrefix);
    if (text)
        std::memcpy(units, text, bytes);
    else
        std::memset(units, 0, bytes);
    units[len] = u'\0';
    return units;
}

extern "C" BSTR SysAllocString(const char16_t *text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, uint32_t(utf16Length(text)));
}

extern "C" void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefixOf(text));
}

extern "C" uint32_t SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, prefixOf(text), kPrefix);
    return bytes;
}

extern "C" uint32_t SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(char16_t);
}

std::size_t utf16Length(const char16_t *text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

int32_t hostTextLength(const char16_t *text)
{
    if (!text)
        return 0;
    int32_t len;
    std::memcpy(&len, reinterpret_cast<const char *>(text) - sizeof(int32_t), sizeof len);
    return len;
}

WideString::WideString(const char16_t *text, uint32_t len)
    : m_text(SysAllocStringLen(text, len))
{
    if (!m_text)
        throw std::bad_alloc();
}

WideString::WideString(const WideString &other)
{
    // A null source leaves m_text null, so copying it allocates nothing.
    if (other.m_text) {
        m_text = SysAllocStringLen(other.m_text, other.length());
        if (!m_text)
            throw std::bad_alloc();
    }
}

WideString::WideString(WideString &&other) noexcept
    : m_text(std::exchange(other.m_text, nullptr))
{
}

WideString &WideString::operator=(const WideString &other)
{
    if (this != &other) {
        // The copy is made before m_text changes: if it throws, this object keeps its text. The
        // old text is freed with copy.
        WideString copy(other);
        std::swap(m_text, copy.m_text);
    }
    return *this;
}

WideString &WideString::operator=(WideString &&other) noexcept
{
    // The old text passes to other, whose destructor frees it.
    std::swap(m_text, other.m_text);
    return *this;
}

WideString::~WideString()
{
    SysFreeString(m_text);
}

BSTR WideString::release() noexcept
{
    // m_text becomes null, so the destructor does not free what the caller now owns.
    return std::exchange(m_text, nullptr);
}
