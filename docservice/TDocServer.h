#pragma once

// The HTTP(S) server of the document service: routes the protocol described
// in TDocServer.cpp to the document store and the filing rules, over GNU
// libmicrohttpd (a thread per connection, the connections bounded in total
// and per address, each connection's memory bounded).

#include "TConnectionDeadlines.h"
#include "TDocServerSettings.h"
#include "TDocumentStore.h"
#include "TLoginThrottle.h"
#include "TRequestLog.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>

struct MHD_Connection;
struct MHD_Daemon;
struct TPeticion;

class TDocServer
{
public:
    // Fixed bounds of a request head; past them 414 (the target) or 431.
    static constexpr qsizetype MaxTarget = 4096;
    static constexpr qsizetype MaxHeaderLine = 8192;
    static constexpr int MaxHeaders = 64;
    // A connection's memory (its head with every header, its read and write
    // buffers): a head larger than this is refused by the library itself.
    static constexpr std::size_t ConnectionMemory = 32 * 1024;

    explicit TDocServer(TDocServerSettings settings);
    ~TDocServer();

    // Binds the listening socket and starts serving; returns the service's
    // URL ("http://127.0.0.1:PORT/"). Throws Exception when the certificate
    // or the address cannot be used, and for an address other than loopback
    // without TLS.
    QString Bind();
    // Returns once Stop() was called and the service has stopped: it stops
    // listening, closes the connections that wait for a request, lets the
    // requests it holds finish (for at most StopTimeout), then closes the rest.
    void Run();
    // Safe from any thread.
    void Stop();

    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool json = true;
        QString message; // what the log records
        int hayError = 0;
        std::optional<int> retryAfter; // seconds
        bool challenge = false;        // WWW-Authenticate
        bool close = false;            // the connection is closed after it
    };

private:
    struct Request;
    using Operation = std::function<Answer(const TPeticion &, const QByteArray &body, QJsonObject &entry)>;
    struct Route
    {
        const char *method;
        const char *path;
        const char *operation;
        bool takesBody;     // the body is kept for the operation; others only count it
        bool holdsDocument; // its body or its answer is a document
        Operation run;
    };

    // libmicrohttpd's callbacks (TDocServer.cpp).
    struct Callbacks;
    friend struct Callbacks;

    // The steps before a body is read, in their order: the head's bounds, the
    // operation, the key, the credentials (throttled); an answer ends the request.
    std::optional<Answer> Admit(MHD_Connection *connection, const char *url, const char *method, Request &request);
    std::optional<Answer> BoundHead(MHD_Connection *connection, const char *url) const;
    // Why the request's credentials are refused (401), or that the address
    // must wait (429); nothing when they are accepted.
    std::optional<Answer> Authenticate(const Request &request);
    std::optional<Answer> BoundBody(MHD_Connection *connection) const;
    Answer RunOperation(Request &request);
    bool Queue(MHD_Connection *connection, Request &request, Answer answer);
    Answer TooLarge() const;
    // Once per request: when its answer is queued, or when it ends without one.
    void Log(Request &request);
    void Routes();

    TDocServerSettings m_settings;
    TDocumentStore m_store;
    TRequestLog m_log;
    TLoginThrottle m_throttle;
    TConnectionDeadlines m_deadlines;
    std::vector<Route> m_routes;
    std::mutex m_storeMutex;
    // Requests that hold a document in memory (a filing's body, a read's bytes).
    std::counting_semaphore<1024> m_documents;
    QByteArray m_tlsCertificate;
    QByteArray m_tlsKey;
    int m_listener = -1;
    MHD_Daemon *m_daemon = nullptr;

    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_stopping = false;
    int m_inFlight = 0; // requests whose head has arrived and that are not answered
};
