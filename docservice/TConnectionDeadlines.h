#pragma once

// The deadline of every connection that is waiting for a request head (its
// TLS handshake included): one that has not sent its whole head in time is
// shut down, however slowly it keeps sending, so a dripping or silent client
// holds its connection for a bounded time only. The HTTP library's own
// time-out counts from the last byte read, which a drip resets; this one
// counts from the head's start. Connections are named by an opaque key and
// their socket; the socket is only shut down (the library closes it), and
// only while the connection is still known here.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class TConnectionDeadlines
{
public:
    using Clock = std::chrono::steady_clock;

    explicit TConnectionDeadlines(Clock::duration headTimeout);
    ~TConnectionDeadlines();

    // The connection now waits for a request head.
    void Arm(const void *connection, int socket);
    // Its head has arrived (the body's reads are bounded by the library's
    // time-out), or it is closing: called before the library closes its
    // socket, which may then be reused.
    void Disarm(const void *connection);
    // From now on no connection waits for a head: those waiting and any that
    // start to are shut down at once (a service that stops).
    void CloseWaiting();

private:
    struct Waiting
    {
        int socket = -1;
        Clock::time_point deadline;
    };

    void Watch();

    const Clock::duration m_headTimeout;
    std::map<const void *, Waiting> m_waiting;
    bool m_closing = false;
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_watcher;
};
