#pragma once

// A link with latency, for the bench: a TCP relay on loopback in front of a
// PostgreSQL server that holds every chunk it reads for the delay before it
// writes it on, in each direction, in the order read and as fast as the
// sockets take it (the delay is added, the throughput kept). The kernel's
// own handshake of each connection is not delayed: a connection costs one
// round trip less than over a real link of that delay.
//
// On the way it counts what a slow link makes expensive: the round trips (a
// round trip is the server answering after the client has sent something: the
// client waits for it), and the statements the client sends (each simple
// query message, each Parse of the extended protocol), both by the kind of the
// statement the client sent last (PgStatementKind.h). The relay runs on a
// thread of its own, so a client in the calling thread may block on it.

#include <QString>
#include <chrono>
#include <map>
#include <memory>

struct TRelayCount
{
    int statements = 0;
    int roundTrips = 0;
};

struct TRelayCounts
{
    int connections = 0;
    std::map<QString, TRelayCount> byKind;   // kind -> what it cost

    int statements() const;
    int roundTrips() const;
};

class TDelayRelay
{
public:
    // Relays to host:port; listens on 127.0.0.1 on a port of the system's.
    // With trace, each statement is printed on standard error as it passes.
    TDelayRelay(const QString &host, int port, std::chrono::microseconds delay, bool trace = false);
    ~TDelayRelay();
    TDelayRelay(const TDelayRelay &) = delete;
    TDelayRelay &operator=(const TDelayRelay &) = delete;

    int port() const;
    // What passed since the last call (or since the relay started).
    TRelayCounts takeCounts();

private:
    class TWorker;
    std::unique_ptr<TWorker> m_worker;
};
