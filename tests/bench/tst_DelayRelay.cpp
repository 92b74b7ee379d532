// The bench's delaying relay against a real echo server on loopback: every
// byte arrives, in order, both ways, with the end of the stream passed on,
// while tens of megabytes are in flight at once under the delay; each
// request and its answer count as one round trip, of the statement's kind,
// and take at least the delay both ways; a client's statements are read
// whole whatever pieces they come in.

#include "DelayRelay.h"
#include "PgStatementKind.h"

#include <QTest>
#include <QElapsedTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A server on loopback that sends back what it reads and closes its side
// once the client has closed its own; one connection.
class TEchoServer
{
public:
    TEchoServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(m_listener, 1) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("echo server: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~TEchoServer()
    {
        m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }

private:
    void serve()
    {
        const int peer = accept(m_listener, nullptr, nullptr);
        char buffer[32768];
        for (ssize_t got; (got = recv(peer, buffer, sizeof buffer, 0)) > 0;)
            for (ssize_t sent = 0; sent < got;) {
                const ssize_t n = send(peer, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        shutdown(peer, SHUT_WR);
        ::close(peer);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        qFatal("cannot connect to the relay");
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads until size bytes or the end of the stream.
QByteArray receive(int fd, qsizetype size)
{
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() < size) {
        const ssize_t got = recv(fd, buffer, size_t(std::min<qsizetype>(sizeof buffer, size - bytes.size())), 0);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// A simple query message of the client's half of the protocol.
QByteArray message(char type, const QByteArray &body)
{
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(4 + body.size()), length.data());
    return type + length + body;
}

QByteArray queryMessage(const QByteArray &sql)
{
    return message('Q', sql + '\0');
}

// The extended protocol: Parse (a statement's name, its text, no types),
// Bind (the unnamed portal, the statement's name, no values), Execute, Sync.
QByteArray parseMessage(const QByteArray &name, const QByteArray &sql)
{
    return message('P', name + '\0' + sql + '\0' + QByteArray(2, '\0'));
}

QByteArray bindAndRun(const QByteArray &name)
{
    return message('B', '\0' + name + '\0' + QByteArray(6, '\0')) + message('E', QByteArray(5, '\0'))
        + message('S', QByteArray());
}

} // namespace

class tst_DelayRelay : public QObject
{
    Q_OBJECT

private slots:
    void bytesArriveInOrder();
    void roundTripsCounted();
    void statementsReadAcrossChunks();
};

void tst_DelayRelay::bytesArriveInOrder()
{
    TEchoServer echo;
    TDelayRelay relay(QStringLiteral("127.0.0.1"), echo.port(), 2ms);
    const int client = connectTo(relay.port());
    // More than the sockets' buffers hold: the relay reads on while it
    // cannot write, and every chunk waits for its time.
    QByteArray sent(48 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char((i * 7919) >> 3);
    // All of it sent before any is read back: the relay holds what the
    // client does not take yet, and writes to it in pieces.
    QVERIFY(sendAll(client, sent));
    shutdown(client, SHUT_WR);
    const QByteArray echoed = receive(client, sent.size() + 1);
    ::close(client);
    QCOMPARE(echoed.size(), sent.size());
    QVERIFY(echoed == sent);
}

void tst_DelayRelay::roundTripsCounted()
{
    TEchoServer echo;
    constexpr auto delay = 5ms;
    TDelayRelay relay(QStringLiteral("127.0.0.1"), echo.port(), delay);
    const int client = connectTo(relay.port());
    // The start-up message first, as a client's protocol begins.
    QByteArray startup(8, '\0');
    qToBigEndian<quint32>(8, startup.data());
    qToBigEndian<quint32>(196608, startup.data() + 4);
    QVERIFY(sendAll(client, startup));
    QCOMPARE(receive(client, startup.size()), startup);
    relay.takeCounts();

    constexpr int exchanges = 4;
    const QByteArray query = queryMessage("SELECT NOM_RETI FROM NM_MRETI WHERE COD_RETI = 1");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < exchanges; ++i) {
        QVERIFY(sendAll(client, query));
        QCOMPARE(receive(client, query.size()), query);
    }
    const qint64 elapsedNs = timer.nsecsElapsed();
    ::close(client);

    const TRelayCounts counts = relay.takeCounts();
    QCOMPARE(counts.statements(), exchanges);
    QCOMPARE(counts.roundTrips(), exchanges);
    QCOMPARE(counts.byKind.at(QStringLiteral("SELECT")).roundTrips, exchanges);
    QVERIFY2(elapsedNs >= exchanges * 2 * std::chrono::nanoseconds(delay).count(),
             qPrintable(QStringLiteral("%1 exchanges took %2 ms").arg(exchanges).arg(double(elapsedNs) / 1e6)));
}

// A client's messages arrive in pieces of any size: fed a byte at a time,
// the stream still finds each statement whole, and an EXECUTE (or a Bind of
// a statement prepared by name) by what its name prepared.
void tst_DelayRelay::statementsReadAcrossChunks()
{
    QByteArray startup(8, '\0');
    qToBigEndian<quint32>(8, startup.data());
    qToBigEndian<quint32>(196608, startup.data() + 4);
    QByteArray password = QByteArray("p") + QByteArray(4, '\0') + "secret" + '\0';
    qToBigEndian<quint32>(quint32(password.size() - 1), password.data() + 1);
    const QByteArray stream = startup + password + queryMessage("SET DATESTYLE TO 'ISO'")
        + queryMessage("PREPARE s1 AS SELECT NOM_RETI FROM NM_MRETI WHERE COD_RETI = $1")
        + queryMessage("EXECUTE s1 (10)") + queryMessage("SELECT relname FROM pg_class WHERE oid = 1")
        + queryMessage("FETCH FORWARD 25 FROM c")
        // Unnamed: the Parse is the statement; named: the first Bind goes
        // with its Parse, a later one is a statement of its own.
        + parseMessage("", "SELECT COD_INTE FROM BI_EMPLE WHERE COD_EMPL = $1") + bindAndRun("")
        + parseMessage("s2", "SELECT NOM_ENTI FROM NM_ENTID WHERE COD_ENTI = $1") + bindAndRun("s2")
        + bindAndRun("s2");
    QStringList seen;
    TPgClientStream client([&](const QString &kind, const QByteArray &) { seen << kind; });
    for (char byte : stream)
        client.read(&byte, 1);
    QCOMPARE(seen, (QStringList{QStringLiteral("driver set-up: SET, SHOW, SELECT without FROM"), QStringLiteral("PREPARE"),
                                QStringLiteral("EXECUTE: lookups (a prepared SELECT)"),
                                QStringLiteral("catalog queries (pg_*)"),
                                QStringLiteral("transactions and cursors: BEGIN, DECLARE, FETCH, CLOSE, COMMIT"),
                                QStringLiteral("SELECT"), QStringLiteral("PREPARE"),
                                QStringLiteral("EXECUTE: lookups (a prepared SELECT)")}));
}

QTEST_GUILESS_MAIN(tst_DelayRelay)
#include "tst_DelayRelay.moc"
