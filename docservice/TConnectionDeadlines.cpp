#include "TConnectionDeadlines.h"

#include <sys/socket.h>

TConnectionDeadlines::TConnectionDeadlines(Clock::duration headTimeout)
    : m_headTimeout(headTimeout), m_watcher([this] { Watch(); })
{
}

TConnectionDeadlines::~TConnectionDeadlines()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_watcher.join();
}

void TConnectionDeadlines::Arm(const void *connection, int socket)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting[connection] = {socket, m_closing ? Clock::time_point() : Clock::now() + m_headTimeout};
    }
    m_changed.notify_all();
}

void TConnectionDeadlines::Disarm(const void *connection)
{
    const std::lock_guard lock(m_mutex);
    m_waiting.erase(connection);
}

void TConnectionDeadlines::CloseWaiting()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        for (auto &[connection, waiting] : m_waiting)
            waiting.deadline = Clock::time_point();
    }
    m_changed.notify_all();
}

void TConnectionDeadlines::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->second.deadline <= now) {
                // The library sees the end of the stream and closes the connection itself.
                ::shutdown(it->second.socket, SHUT_RDWR);
                it = m_waiting.erase(it);
            } else {
                next = std::min(next, it->second.deadline);
                ++it;
            }
        }
        if (next == Clock::time_point::max())
            m_changed.wait(lock);
        else
            m_changed.wait_until(lock, next);
    }
}
