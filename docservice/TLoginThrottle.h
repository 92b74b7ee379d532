#pragma once

// Slows down password guessing without holding anyone: the password checks of
// one address run one at a time, and from its second failed check in a row
// each failure makes the address wait longer before its next check (doubling
// from FirstDelay up to MaxDelay); a single slip costs nothing, and a
// successful check clears the address. A request that may not be checked now
// is refused at once with the time to wait, so parallel requests neither pass
// the throttle nor queue behind it. At most MaxAddresses are remembered: a
// new one then takes the place of the one that failed longest ago and has no
// check running.
//
// Times are given by the caller (steady clock), so that the schedule is the
// same whatever the time a check takes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class TLoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;
    static constexpr Duration FirstDelay{250};
    static constexpr Duration MaxDelay{8000};

    explicit TLoginThrottle(std::size_t maxAddresses = 4096);

    // Zero: the check of address may run now, and runs until Failed or
    // Succeeded; otherwise how long until it may (at least 1 ms).
    Duration Begin(const std::string &address, Clock::time_point now);
    void Failed(const std::string &address, Clock::time_point now);
    void Succeeded(const std::string &address);
    std::size_t Remembered() const;

private:
    struct Address
    {
        int failures = 0;
        bool checking = false;
        Clock::time_point notBefore;
        std::uint64_t last = 0; // order of the latest failure
    };

    static Duration DelayAfter(int failures);
    // The address's state, remembered from now on (room made first); call with m_mutex held.
    Address &Remember(const std::string &address);
    void MakeRoom();

    std::size_t m_maxAddresses;
    std::uint64_t m_clock = 0;
    std::map<std::string, Address> m_addresses;
    mutable std::mutex m_mutex;
};
