// The document service under load from its network, all at once: 1,000 idle
// connections and 200 slow ones (a header line each second) that reconnect
// whenever the service closes them, 100 clients sending wrong passwords in a
// loop from one address, and chunked bodies without credentials streamed
// without end (at most 256 MiB a connection, 1 GiB in all); meanwhile a good
// client from another address reads a document, files one (100 KiB, the
// approver's credentials) and reads its name, one request after the other.
// Every attacker has a loopback address of its own (127.0.0.3 to .6), the
// good client 127.0.0.2.
//
//   bench_docservice [SECONDS] [PROGRAM]   (default 30 s, the built service)
//
// It starts the service (its default settings, a store and PAM through
// pam_wrapper of its own) and stops it again, and prints the good client's
// requests, failures (no answer within 60 s, or not 200), median and worst
// latency, and the service's peak resident memory (VmHWM).

#include "BenchSupport.h"
#include "RawHttp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray kKey = "empresa=1&empleado=2&caso=3&tabla=VNmRetce";
const QByteArray kServiceUser = "zelvano-docs";
const QByteArray kServicePassword = "cuenta-de-servicio";
const QByteArray kApprover = "jperez";
const QByteArray kApproverPassword = "s3cret";

QByteArray authorization(const QByteArray &user, const QByteArray &password)
{
    return "Authorization: Basic " + (user + ':' + password).toBase64() + "\r\n";
}

QByteArray request(const char *method, const char *operation, const QByteArray &headers, const QByteArray &body = {})
{
    QByteArray text = QByteArray(method) + " /v1/" + operation + '?' + kKey
                      + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    if (qstrcmp(method, "POST") == 0)
        text += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// The answer to a whole request, or nothing when the service gives none within ms.
QByteArray ask(quint16 port, const char *from, const QByteArray &whole, int ms)
{
    RawConnection connection(from, port);
    if (!connection.Connected() || !connection.Send(whole))
        return {};
    return connection.ReadToEnd(ms);
}

// A PAM service "zelvano" of pam_matrix in folder that accepts the two accounts.
QStringList pamEnvironment(const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("/services"));
    QFile passdb(folder + QStringLiteral("/passdb"));
    if (!passdb.open(QIODevice::WriteOnly))
        benchFail(QStringLiteral("cannot write %1").arg(passdb.fileName()));
    for (const auto &[user, password] : {std::pair(kServiceUser, kServicePassword), std::pair(kApprover, kApproverPassword)})
        passdb.write("QUENDARIS\\" + user + ':' + password + ":zelvano\n" + user + ':' + password + ":zelvano\n");
    passdb.close();
    QFile service(folder + QStringLiteral("/services/zelvano"));
    if (!service.open(QIODevice::WriteOnly))
        benchFail(QStringLiteral("cannot write %1").arg(service.fileName()));
    service.write(QStringLiteral("auth required %1/pam_matrix.so passdb=%2\naccount required %1/pam_matrix.so passdb=%2\n")
                      .arg(QStringLiteral(PAM_WRAPPER_MODULE_DIR), passdb.fileName())
                      .toUtf8());
    return {QStringLiteral("LD_PRELOAD=" PAM_WRAPPER_PRELOAD), QStringLiteral("PAM_WRAPPER=1"),
            QStringLiteral("PAM_WRAPPER_SERVICE_DIR=%1/services").arg(folder), QStringLiteral("ZELVANO_PAM_SERVICE=zelvano")};
}

qint64 statusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Connections from one address kept open for the whole run: one reopened
// whenever the service has closed it; a slow one sends a header line each round.
void holdConnections(quint16 port, const char *from, int count, bool slow, Clock::time_point end)
{
    std::vector<std::unique_ptr<RawConnection>> held(static_cast<std::size_t>(count));
    for (int round = 0; Clock::now() < end; ++round) {
        for (auto &connection : held) {
            if (!connection || !connection->Connected() || connection->ClosedWithin(0)) {
                connection = std::make_unique<RawConnection>(from, port);
                connection->Send("GET /v1/nombre?" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            } else if (slow) {
                connection->Send("X-Goteo: " + QByteArray::number(round) + "\r\n");
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ZELVANO_DOCSERVICE_PROGRAM);
    if (seconds <= 0)
        benchFail(QStringLiteral("usage: bench_docservice [SECONDS] [PROGRAM]"));
    rlimit files = {};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    setrlimit(RLIMIT_NOFILE, &files);

    QTemporaryDir work;
    const QString store = work.filePath(QStringLiteral("store"));
    QDir().mkpath(store + QStringLiteral("/integracion"));
    QFile document(work.filePath(QStringLiteral("carta.pdf")));
    if (!document.open(QIODevice::WriteOnly) || document.write(QByteArray(100 * 1024, 'd')) < 0)
        benchFail(QStringLiteral("cannot write %1").arg(document.fileName()));
    document.close();
    if (QProcess::execute(program, {QStringLiteral("put"), QStringLiteral("--store"), store, QStringLiteral("--empresa"),
                                    QStringLiteral("1"), QStringLiteral("--empleado"), QStringLiteral("2"),
                                    QStringLiteral("--caso"), QStringLiteral("3"), QStringLiteral("--tabla"),
                                    QStringLiteral("VNmRetce"), document.fileName()})
        != 0)
        benchFail(QStringLiteral("%1 put failed").arg(program));

    QProcess service;
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    service.setEnvironment(QProcess::systemEnvironment() + pamEnvironment(work.filePath(QStringLiteral("pam"))));
    const QString ready = work.filePath(QStringLiteral("url"));
    service.start(program, {QStringLiteral("serve"), QStringLiteral("--store"), store, QStringLiteral("--port"),
                            QStringLiteral("0"), QStringLiteral("--ready-file"), ready, QStringLiteral("--request-log"),
                            work.filePath(QStringLiteral("peticiones.jsonl"))});
    QFile url(ready);
    for (int i = 0; i < 100 && url.size() == 0 && service.state() != QProcess::NotRunning; ++i)
        service.waitForFinished(100);
    if (!url.open(QIODevice::ReadOnly))
        benchFail(QStringLiteral("the service did not start"));
    const quint16 port = quint16(QUrl(QString::fromUtf8(url.readAll().trimmed())).port());
    const qint64 pid = service.processId();

    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> attackers;
    attackers.emplace_back(holdConnections, port, "127.0.0.3", 1000, false, end);
    attackers.emplace_back(holdConnections, port, "127.0.0.4", 200, true, end);
    for (int i = 0; i < 100; ++i)
        attackers.emplace_back([port, end, i] {
            const QByteArray guess = request("GET", "nombre", authorization(kApprover, "adivina-" + QByteArray::number(i)));
            while (Clock::now() < end)
                if (ask(port, "127.0.0.5", guess, 5000).isEmpty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    std::atomic<qint64> flooded = 0;
    for (int i = 0; i < 4; ++i)
        attackers.emplace_back([port, end, &flooded] {
            const QByteArray piece = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'f') + "\r\n";
            while (Clock::now() < end && flooded < (qint64(1) << 30)) {
                RawConnection flood("127.0.0.6", port);
                if (!flood.Send("POST /v1/integracion?" + kKey + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n")) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                for (qint64 sent = 0; sent < (qint64(256) << 20) && Clock::now() < end && flooded < (qint64(1) << 30)
                                      && !flood.Readable(0) && flood.Send(piece);
                     sent += piece.size())
                    flooded += piece.size();
            }
        });

    std::atomic<qint64> peakSampled = 0;
    std::thread sampler([&] {
        while (Clock::now() < end) {
            peakSampled = std::max<qint64>(peakSampled, statusKiB(pid, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // The good client, after the attack has begun.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const QByteArray filing(100 * 1024, 'a');
    const std::vector<QByteArray> good = {
        request("GET", "archivo", authorization(kServiceUser, kServicePassword)),
        request("POST", "integracion", authorization(kApprover, kApproverPassword), filing),
        request("GET", "nombre", authorization(kServiceUser, kServicePassword)),
    };
    std::vector<double> latencies;
    int failures = 0;
    while (Clock::now() < end) {
        for (const QByteArray &whole : good) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray answer = ask(port, "127.0.0.2", whole, 60000);
            latencies.push_back(elapsedMs(timer));
            if (StatusOf(answer) != 200)
                ++failures;
        }
    }
    for (std::thread &attacker : attackers)
        attacker.join();
    sampler.join();
    const qint64 peak = std::max<qint64>(statusKiB(pid, "VmHWM:"), peakSampled);
    service.terminate();
    if (!service.waitForFinished(60000))
        service.kill();

    const TStat stat = statOf(latencies);
    QTextStream out(stdout);
    out << "| good client | requests | failures | median | worst | service peak memory |\n"
        << "|---|---|---|---|---|---|\n"
        << "| " << program << " | " << stat.count << " | " << failures << " | " << formatMs(stat.median) << " ms | "
        << formatMs(stat.slowest) << " ms | " << QString::number(double(peak) / 1024, 'f', 1) << " MiB |\n"
        << "chunked bytes sent without credentials: " << flooded / (1024 * 1024) << " MiB\n";
    return 0;
}
