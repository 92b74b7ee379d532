#pragma once

// Slows down password guessing: from the second failed logon in a row, each
// one makes the address's next check wait longer (doubling from FirstDelay up
// to MaxDelay); a single slip costs nothing, and a successful logon clears
// the address. At most MaxAddresses are remembered:
// a new one then takes the place of the one that failed longest ago.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

class TLoginThrottle
{
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration FirstDelay{250};
    static constexpr Duration MaxDelay{8000};

    explicit TLoginThrottle(std::size_t maxAddresses = 4096);

    // How long a logon from address waits before it is checked.
    Duration Delay(const std::string &address) const;
    void Failed(const std::string &address);
    void Succeeded(const std::string &address);
    std::size_t Remembered() const;

private:
    struct Failures
    {
        int count = 0;
        std::uint64_t last = 0; // order of the latest failure
    };

    std::size_t m_maxAddresses;
    std::uint64_t m_clock = 0;
    std::map<std::string, Failures> m_failures;
    mutable std::mutex m_mutex;
};
