/*
 * Keeps a count of failed logons in a row for each address, which Failed raises, Succeeded erases
 * and Delay turns into a wait, under one mutex.
 */
#include "TLoginThrottle.h"

#include <algorithm>

// At least 1, so that Failed finds an entry to evict when the map is full.
TLoginThrottle::TLoginThrottle(std::size_t maxAddresses) : m_maxAddresses(std::max<std::size_t>(maxAddresses, 1))
{
}

TLoginThrottle::Duration TLoginThrottle::Delay(const std::string &address) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(address);
    if (found == m_failures.end() || found->second.count < 2)
        return Duration::zero();
    Duration delay = FirstDelay;
    // Two failures give 250 ms, three 500 ms, and seven or more 8000 ms.
    for (int i = 2; i < found->second.count && delay < MaxDelay; ++i)
        delay *= 2;
    return std::min(delay, MaxDelay);
}

void TLoginThrottle::Failed(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    if (m_failures.find(address) == m_failures.end() && m_failures.size() >= m_maxAddresses)
        m_failures.erase(std::min_element(m_failures.begin(), m_failures.end(), [](const auto &a, const auto &b) {
            return a.second.last < b.second.last;
        }));
    Failures &failures = m_failures[address];
    failures.count = std::min(failures.count + 1, 64);
    // A counter, not a time: it only orders failures for the eviction above.
    failures.last = ++m_clock;
}

void TLoginThrottle::Succeeded(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    m_failures.erase(address);
}

std::size_t TLoginThrottle::Remembered() const
{
    const std::lock_guard lock(m_mutex);
    return m_failures.size();
}
