#pragma once

// A plain TCP connection to the document service from a chosen loopback
// address (127.0.0.0/8 is all loopback), spoken to byte by byte as an
// attacker's client would: it sends what it is given, however slowly or
// wrongly, and tells when the service has answered or closed it.

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class RawConnection
{
public:
    RawConnection(const char *from, quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &address.sin_addr);
        sockaddr_in service = {};
        service.sin_family = AF_INET;
        service.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &service.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr *>(&service), sizeof service) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool Connected() const { return m_fd >= 0; }

    // False once the service has closed or reset the connection.
    bool Send(const QByteArray &bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Whether the service has sent something or closed the connection, waiting at most ms.
    bool Readable(int ms) const
    {
        pollfd readable = {m_fd, POLLIN, 0};
        return ::poll(&readable, 1, ms) > 0;
    }

    // Everything until the service closes the connection (at most ms between reads).
    QByteArray ReadToEnd(int ms = 10000)
    {
        QByteArray received;
        char buffer[65536];
        while (Readable(ms)) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, n);
        }
        return received;
    }

    // What has arrived so far.
    QByteArray ReadAvailable()
    {
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

    // Closed by the service with nothing more to read, waiting at most ms.
    bool ClosedWithin(int ms)
    {
        char buffer[4096];
        while (Readable(ms)) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
        }
        return false;
    }

private:
    int m_fd = -1;
};

// The status of an HTTP answer ("HTTP/1.1 413 ..."), 0 when there is none.
inline int StatusOf(const QByteArray &answer)
{
    return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
}

inline QByteArray BodyOf(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

inline QByteArray HeaderOf(const QByteArray &answer, const QByteArray &name)
{
    for (const QByteArray &line : answer.left(answer.indexOf("\r\n\r\n")).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}
