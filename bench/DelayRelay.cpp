#include "DelayRelay.h"

#include "BenchSupport.h"
#include "PgStatementKind.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <ctime>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using TClock = std::chrono::steady_clock;

int TRelayCounts::statements() const
{
    int sum = 0;
    for (const auto &[kind, count] : byKind)
        sum += count.statements;
    return sum;
}

int TRelayCounts::roundTrips() const
{
    int sum = 0;
    for (const auto &[kind, count] : byKind)
        sum += count.roundTrips;
    return sum;
}

namespace {

// A socket that closes with its owner.
class TSocket
{
public:
    explicit TSocket(int fd = -1) : m_fd(fd) {}
    ~TSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSocket(TSocket &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TSocket &operator=(TSocket &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

void makeNonBlocking(int fd)
{
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) < 0)
        benchFail(QStringLiteral("relay: fcntl: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One direction of a connection: the chunks read and not yet written, each
// with the time it may go.
struct TDirection
{
    struct TChunk
    {
        TClock::time_point due;
        QByteArray bytes;
    };
    std::deque<TChunk> chunks;
    qsizetype written = 0;     // of the first chunk
    bool ended = false;        // the reading side has closed
    bool shutDown = false;     // and the writing side has been told so, everything written
};

struct TLink
{
    TSocket client, server;
    TDirection up, down;   // client -> server, server -> client
    bool clientSpokeLast = false;
    std::unique_ptr<TPgClientStream> stream;

    bool finished() const { return up.shutDown && down.shutDown; }
};

} // namespace

class TDelayRelay::TWorker
{
public:
    TWorker(const QString &host, int port, std::chrono::microseconds delay, bool trace)
        : m_delay(delay), m_trace(trace)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
            benchFail(QStringLiteral("relay: cannot resolve %1").arg(host));
        m_target = QByteArray(reinterpret_cast<const char *>(found->ai_addr), qsizetype(found->ai_addrlen));
        m_family = found->ai_family;
        freeaddrinfo(found);

        m_listener = TSocket(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener.fd() < 0 || bind(m_listener.fd(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || listen(m_listener.fd(), 64) != 0
            || getsockname(m_listener.fd(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
            benchFail(QStringLiteral("relay: cannot listen: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        makeNonBlocking(m_listener.fd());
        m_port = ntohs(address.sin_port);
        int wake[2];
        if (pipe(wake) != 0)
            benchFail(QStringLiteral("relay: pipe"));
        m_wakeRead = TSocket(wake[0]);
        m_wakeWrite = TSocket(wake[1]);
        m_thread = std::thread([this] { run(); });
    }

    ~TWorker()
    {
        const char stop = 0;
        if (write(m_wakeWrite.fd(), &stop, 1) != 1)
            std::fprintf(stderr, "relay: cannot stop its thread\n");
        m_thread.join();
    }

    int port() const { return m_port; }

    TRelayCounts takeCounts()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_counts, {});
    }

private:
    void run()
    {
        std::vector<pollfd> polled;
        for (;;) {
            polled.clear();
            polled.push_back({m_wakeRead.fd(), POLLIN, 0});
            polled.push_back({m_listener.fd(), POLLIN, 0});
            const TClock::time_point now = TClock::now();
            TClock::time_point next = TClock::time_point::max();
            for (TLink &link : m_links) {
                polled.push_back({link.client.fd(), events(link.up, link.down, now, next), 0});
                polled.push_back({link.server.fd(), events(link.down, link.up, now, next), 0});
            }
            // To the nanosecond: a delay of 1 ms must not become 2.
            timespec timeout{};
            if (next != TClock::time_point::max()) {
                const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(next - now, TClock::duration::zero()));
                timeout.tv_sec = wait.count() / 1000000000;
                timeout.tv_nsec = wait.count() % 1000000000;
            }
            if (ppoll(polled.data(), polled.size(), next == TClock::time_point::max() ? nullptr : &timeout, nullptr) < 0
                && errno != EINTR)
                benchFail(QStringLiteral("relay: poll: %1").arg(QString::fromLocal8Bit(strerror(errno))));
            if (polled[0].revents)
                return;
            // Only the links polled: one accepted now joins at the next turn.
            const size_t polledLinks = m_links.size();
            if (polled[1].revents & POLLIN)
                accept();
            for (size_t i = 0; i < polledLinks; ++i)
                serve(m_links[i], polled[2 + 2 * i].revents, polled[3 + 2 * i].revents);
            std::erase_if(m_links, [](const TLink &link) { return link.finished(); });
        }
    }

    // What to wait for on the socket that reads into from and writes out of
    // to; next becomes the earliest time a chunk of to is due.
    static short events(const TDirection &from, const TDirection &to, TClock::time_point now, TClock::time_point &next)
    {
        short wanted = from.ended ? 0 : POLLIN;
        if (!to.chunks.empty()) {
            if (to.chunks.front().due <= now)
                wanted |= POLLOUT;
            else
                next = std::min(next, to.chunks.front().due);
        }
        return wanted;
    }

    void accept()
    {
        TSocket client(::accept(m_listener.fd(), nullptr, nullptr));
        if (client.fd() < 0)
            return;
        TSocket server(socket(m_family, SOCK_STREAM, 0));
        if (server.fd() < 0 || connect(server.fd(), reinterpret_cast<const sockaddr *>(m_target.constData()),
                                       socklen_t(m_target.size())) != 0)
            return;   // the client sees its connection closed, as with a server that is down
        makeNonBlocking(client.fd());
        makeNonBlocking(server.fd());
        TLink &link = m_links.emplace_back(TLink{std::move(client), std::move(server), {}, {}, false, nullptr});
        link.stream = std::make_unique<TPgClientStream>([this](const QString &kind, const QByteArray &sql) {
            std::lock_guard lock(m_mutex);
            ++m_counts.byKind[kind].statements;
            if (m_trace)
                std::fprintf(stderr, "relay: %s\n", sql.simplified().left(300).constData());
        });
        std::lock_guard lock(m_mutex);
        ++m_counts.connections;
    }

    void serve(TLink &link, short clientEvents, short serverEvents)
    {
        if (clientEvents & (POLLIN | POLLHUP | POLLERR))
            readInto(link, link.client.fd(), link.up, true);
        if (serverEvents & (POLLIN | POLLHUP | POLLERR))
            readInto(link, link.server.fd(), link.down, false);
        writeDue(link.server.fd(), link.up);
        writeDue(link.client.fd(), link.down);
    }

    void readInto(TLink &link, int fd, TDirection &direction, bool fromClient)
    {
        if (direction.ended)
            return;
        char buffer[65536];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            direction.ended = true;
            return;
        }
        direction.chunks.push_back({TClock::now() + m_delay, QByteArray(buffer, got)});
        if (fromClient) {
            link.stream->read(buffer, got);
        } else {
            if (link.stream->awaitsTlsAnswer())
                link.stream->serverAnswered(buffer[0]);
            if (link.clientSpokeLast) {
                std::lock_guard lock(m_mutex);
                ++m_counts.byKind[link.stream->lastKind()].roundTrips;
            }
        }
        link.clientSpokeLast = fromClient;
    }

    // Writes the chunks that are due; once the reading side has closed and
    // all is written, tells the other end.
    static void writeDue(int fd, TDirection &direction)
    {
        const TClock::time_point now = TClock::now();
        while (!direction.chunks.empty() && direction.chunks.front().due <= now) {
            const QByteArray &bytes = direction.chunks.front().bytes;
            const ssize_t sent = send(fd, bytes.constData() + direction.written, bytes.size() - direction.written,
                                      MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return;
                direction.chunks.clear();   // the other end is gone
                direction.ended = true;
                break;
            }
            direction.written += sent;
            if (direction.written < bytes.size())
                return;
            direction.chunks.pop_front();
            direction.written = 0;
        }
        if (direction.ended && direction.chunks.empty() && !direction.shutDown) {
            shutdown(fd, SHUT_WR);
            direction.shutDown = true;
        }
    }

    const std::chrono::microseconds m_delay;
    const bool m_trace;
    QByteArray m_target;
    int m_family = AF_INET;
    TSocket m_listener, m_wakeRead, m_wakeWrite;
    int m_port = 0;
    std::vector<TLink> m_links;
    std::mutex m_mutex;
    TRelayCounts m_counts;
    std::thread m_thread;
};

TDelayRelay::TDelayRelay(const QString &host, int port, std::chrono::microseconds delay, bool trace)
    : m_worker(std::make_unique<TWorker>(host, port, delay, trace))
{
}

TDelayRelay::~TDelayRelay() = default;

int TDelayRelay::port() const
{
    return m_worker->port();
}

TRelayCounts TDelayRelay::takeCounts()
{
    return m_worker->takeCounts();
}
