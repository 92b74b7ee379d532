#include "TLoginThrottle.h"

#include <algorithm>

// At least 1, so that Failed finds an entry to evict when the map is full.
TLoginThrottle::TLoginThrottle(std::size_t maxAddresses) : m_maxAddresses(std::max<std::size_t>(maxAddresses, 1))
{
}

TLoginThrottle::Duration TLoginThrottle::DelayAfter(int failures)
{
    if (failures < 2)
        return Duration::zero();
    Duration delay = FirstDelay;
    for (int i = 2; i < failures && delay < MaxDelay; ++i)
        delay *= 2;
    return std::min(delay, MaxDelay);
}

TLoginThrottle::Duration TLoginThrottle::Begin(const std::string &address, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    Address &state = Remember(address);
    if (state.checking)
        return std::max(Duration(1), std::chrono::ceil<Duration>(state.notBefore - now) + DelayAfter(state.failures + 1));
    if (now < state.notBefore)
        return std::max(Duration(1), std::chrono::ceil<Duration>(state.notBefore - now));
    state.checking = true;
    return Duration::zero();
}

void TLoginThrottle::Failed(const std::string &address, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    Address &state = Remember(address);
    state.checking = false;
    state.failures = std::min(state.failures + 1, 64);
    state.notBefore = now + DelayAfter(state.failures);
    state.last = ++m_clock;
}

void TLoginThrottle::Succeeded(const std::string &address)
{
    const std::lock_guard lock(m_mutex);
    m_addresses.erase(address);
}

std::size_t TLoginThrottle::Remembered() const
{
    const std::lock_guard lock(m_mutex);
    return m_addresses.size();
}

TLoginThrottle::Address &TLoginThrottle::Remember(const std::string &address)
{
    auto found = m_addresses.find(address);
    if (found == m_addresses.end()) {
        MakeRoom();
        found = m_addresses.emplace(address, Address()).first;
    }
    return found->second;
}

void TLoginThrottle::MakeRoom()
{
    if (m_addresses.size() < m_maxAddresses)
        return;
    // An address whose check runs stays: forgetting it would let a parallel check through.
    auto oldest = m_addresses.end();
    for (auto it = m_addresses.begin(); it != m_addresses.end(); ++it)
        if (!it->second.checking && (oldest == m_addresses.end() || it->second.last < oldest->second.last))
            oldest = it;
    m_addresses.erase(oldest == m_addresses.end() ? m_addresses.begin() : oldest);
}
