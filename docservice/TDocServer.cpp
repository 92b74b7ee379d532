// The document service protocol (version 1), HTTP/1.1 with or without TLS.
//
// A request is taken in this order, and each step may end it with its answer:
//   the head, bounded before anything else: a target above MaxTarget gets 414,
//   a header line above MaxHeaderLine or more than MaxHeaders headers 431 (a
//   head above the connection's memory is refused by the library itself);
//   the operation (404) and its key (400);
//   the credentials, header Authorization: Basic base64(utf8(Usuario ":"
//   Clave)) (RFC 7617), checked by the domain logon: the filing the
//   approver's, the others the host's service account. Without them, or when
//   the logon refuses them, the answer is
//     401 {"HayError":1,"Mensaje":reason} with WWW-Authenticate;
//   while an address's earlier check runs, or its wait after failures has not
//   passed (TLoginThrottle), the answer is 429 with Retry-After (RFC 6585
//   section 4), and no check is made;
//   the account's right to the operation: one the logon accepts but the
//   settings do not name for it (TAccessPolicy) gets
//     403 {"HayError":1,"Mensaje":reason}, and nothing is read or changed;
//   the body, read only now, within the size limit: a Content-Length above it
//   gets 413 before any of it is read, a body (chunked or not) that passes it
//   413 at once, and the connection is closed;
//   the operation.
//
// Every operation names its request in the query string:
//   empresa, empleado, caso   non-negative integers (required)
//   tabla                     entity table, [A-Za-z][A-Za-z0-9_]{0,63} (required)
//   codigo, registro          integers (optional, recorded only)
// Answers other than a document's bytes are JSON objects, UTF-8:
//   {"HayError": 0 | 1, "Mensaje": "...", ...}
//
//   GET    /v1/archivo      200 the uploaded document's bytes (application/octet-stream)
//   GET    /v1/nombre       200 {"HayError":0,"Mensaje":"","Nombre":"informe.pdf"}
//     both: 404 {"HayError":1,"Mensaje":"No hay documento ...","Existe":false} when there is none
//   POST   /v1/integracion  body: the document's bytes, under the approver's credentials
//                           200 {"HayError":0,"Mensaje":"Documento integrado: ..."} filed, or
//                           200 {"HayError":1,"Mensaje":reason} refused: empty document,
//                           no upload for the request
//   DELETE /v1/archivo      200 {"HayError":0,"Mensaje":"","Borrado":true|false}
//
// Errors: 400 bad parameters, 404 unknown operation, 413 a body above the
// size limit, 414 and 431 a head above its bounds, 429 a throttled logon, 500
// a failure of the store; each with HayError 1 and Mensaje.
// Documents are found by request only: no path of the store ever comes from
// a client (TDocumentKey, SafeFileName).

#include "TDocServer.h"

#include "Exception.h"
#include "IntegrarDocumento.h"
#include "SecureWipe.h"
#include "TAccessPolicy.h"
#include "TPeticion.h"

#include <microhttpd.h>

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>

#include <gnutls/gnutls.h>

#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Handle reads these two fields back out of the response body for the request log, so their names
// must stay the same in both places.
QJsonObject errorJson(const QString &message)
{
    return {{QStringLiteral("HayError"), 1}, {QStringLiteral("Mensaje"), message}};
}

TDocServer::Answer jsonAnswer(int status, const QJsonObject &json)
{
    TDocServer::Answer answer;
    answer.status = status;
    answer.body = QJsonDocument(json).toJson(QJsonDocument::Compact);
    answer.hayError = json.value(QStringLiteral("HayError")).toInt();
    answer.message = json.value(QStringLiteral("Mensaje")).toString();
    return answer;
}

QString param(MHD_Connection *connection, const char *name)
{
    return QString::fromUtf8(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name));
}

qint32 optionalNumber(MHD_Connection *connection, const char *name)
{
    const QString text = param(connection, name);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("Número de %1 no válido: \"%2\".")
                                .arg(QLatin1String(name), text));
    return value;
}

// Usuario and Clave from "Authorization: Basic ..."; both empty without one.
void readCredentials(MHD_Connection *connection, TPeticion &peticion)
{
    const char *header = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
    if (header == nullptr || std::strncmp(header, "Basic ", 6) != 0)
        return;
    QByteArray decoded = QByteArray::fromBase64(QByteArray(header + 6));
    const qsizetype colon = decoded.indexOf(':');
    if (colon > 0) {
        peticion.Usuario = QString::fromUtf8(decoded.left(colon));
        peticion.Clave = QString::fromUtf8(decoded.mid(colon + 1));
    }
    SecureWipe(decoded);
}

// The log entry's base fields. The password is reduced to whether one came, so this has to run
// before Handle wipes Clave.
QJsonObject describe(const char *operation, const TPeticion &peticion)
{
    return {{QStringLiteral("Operacion"), QLatin1String(operation)},
            {QStringLiteral("Empresa"), peticion.Empresa},
            {QStringLiteral("Empleado"), peticion.Empleado},
            {QStringLiteral("Caso"), peticion.Caso},
            {QStringLiteral("Tabla"), peticion.Tabla},
            {QStringLiteral("Codigo"), peticion.Codigo},
            {QStringLiteral("Registro"), peticion.Registro},
            {QStringLiteral("Usuario"), peticion.Usuario},
            {QStringLiteral("ClaveRecibida"), !peticion.Clave.isEmpty()}};
}

bool isLoopback(const QString &address)
{
    return address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || QHostAddress(address).isLoopback();
}

// The 404 body shared by the two GET operations; Existe false sets it apart from the 404 of an
// unknown path, which has no such field.
QJsonObject missingDocument(const TDocumentKey &key)
{
    QJsonObject json = errorJson(QStringLiteral("No hay documento cargado para %1.").arg(key.Describe()));
    json.insert(QStringLiteral("Existe"), false);
    return json;
}

std::string addressOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr)
        return {};
    const sockaddr *address = info->client_addr;
    char host[NI_MAXHOST] = {};
    const socklen_t length = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return host;
}

QByteArray readPem(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The listening socket on address:port (0: a free one), and the port taken.
std::pair<int, int> listenOn(const QString &address, int port)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.toUtf8().constData(), std::to_string(port).c_str(), &hints, &found) != 0)
        return {-1, -1};
    int listener = -1;
    for (const addrinfo *candidate = found; candidate != nullptr && listener < 0; candidate = candidate->ai_next) {
        listener = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
        if (listener < 0)
            continue;
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A burst of connections waits in a long queue until it is accepted
        // (or refused past the limits): a dropped SYN costs its client a second.
        if (::bind(listener, candidate->ai_addr, candidate->ai_addrlen) != 0 || ::listen(listener, SOMAXCONN) != 0) {
            ::close(listener);
            listener = -1;
        }
    }
    freeaddrinfo(found);
    if (listener < 0)
        return {-1, -1};
    sockaddr_storage bound = {};
    socklen_t length = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length);
    const int taken = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return {listener, taken};
}

// Sends answer (a JSON one) on the connection itself and closes the sending
// side, for a body that passes the size limit: libmicrohttpd 0.9 takes a
// response only before a body or after the whole of it. What the client sends
// meanwhile is read and dropped for a moment (at most a second), so that the
// answer is not lost to a reset; then the library closes the connection.
void answerMidBody(MHD_Connection *connection, const TDocServer::Answer &answer)
{
    const MHD_ConnectionInfo *fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo *tls = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
    if (fd == nullptr)
        return;
    // RFC 9110 section 15.5.14.
    const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status)
                             + " Content Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
                               "Connection: close\r\nContent-Length: "
                             + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
    if (tls != nullptr && tls->tls_session != nullptr) {
        const auto session = static_cast<gnutls_session_t>(tls->tls_session);
        if (gnutls_record_send(session, bytes.constData(), size_t(bytes.size())) < 0)
            return;
        gnutls_bye(session, GNUTLS_SHUT_WR);
    } else if (::send(fd->connect_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) < 0) {
        return;
    }
    ::shutdown(fd->connect_fd, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char dropped[16384];
    pollfd readable = {fd->connect_fd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < until && ::poll(&readable, 1, 100) > 0
           && ::recv(fd->connect_fd, dropped, sizeof dropped, 0) > 0) {
    }
}

} // namespace

// What one request carries from its head to its answer.
struct TDocServer::Request
{
    explicit Request(TDocServer &server) : server(server) {}
    ~Request()
    {
        SecureWipe(peticion.Clave);
        if (holdsDocument)
            server.m_documents.release();
    }

    TDocServer &server;
    const Route *route = nullptr;
    std::string address;
    TPeticion peticion;
    QJsonObject entry;
    QByteArray body;
    qint64 received = 0;
    bool holdsDocument = false;
    std::optional<Answer> answer; // once queued
    bool logged = false;
};

struct TDocServer::Callbacks
{
    static MHD_Result request(void *cls, MHD_Connection *connection, const char *url, const char *method,
                              const char *, const char *data, size_t *size, void **context)
    {
        TDocServer &server = *static_cast<TDocServer *>(cls);
        try {
            if (*context == nullptr) {
                // The whole head has arrived: its deadline ends, and the body is read only if admitted.
                server.m_deadlines.Disarm(connection);
                {
                    const std::lock_guard lock(server.m_stateMutex);
                    ++server.m_inFlight;
                }
                auto request = std::make_unique<Request>(server);
                request->address = addressOf(connection);
                Request &taken = *request;
                *context = request.release();
                if (std::optional<Answer> answer = server.Admit(connection, url, method, taken))
                    return server.Queue(connection, taken, std::move(*answer)) ? MHD_YES : MHD_NO;
                return MHD_YES;
            }
            Request &request = *static_cast<Request *>(*context);
            if (request.answer)
                return MHD_NO; // a body sent after its refusal is not read
            if (*size > 0) {
                request.received += qint64(*size);
                if (request.received > server.m_settings.MaxBytes) {
                    request.answer = server.TooLarge();
                    server.Log(request);
                    answerMidBody(connection, *request.answer);
                    return MHD_NO;
                }
                if (request.route->takesBody)
                    request.body.append(data, qsizetype(*size));
                *size = 0;
                return MHD_YES;
            }
            return server.Queue(connection, request, server.RunOperation(request)) ? MHD_YES : MHD_NO;
        } catch (const std::exception &) {
            return MHD_NO; // out of memory: the connection is closed
        }
    }

    static void completed(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
    {
        TDocServer &server = *static_cast<TDocServer *>(cls);
        const std::unique_ptr<Request> request(static_cast<Request *>(*context));
        *context = nullptr;
        if (request == nullptr)
            return;
        if (!request->logged)
            server.Log(*request);
        // A connection kept alive waits for its next head.
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info != nullptr)
            server.m_deadlines.Arm(connection, info->connect_fd);
        const std::lock_guard lock(server.m_stateMutex);
        --server.m_inFlight;
        server.m_stateChanged.notify_all();
    }

    static void connection(void *cls, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode event)
    {
        TDocServer &server = *static_cast<TDocServer *>(cls);
        if (event == MHD_CONNECTION_NOTIFY_CLOSED) {
            server.m_deadlines.Disarm(connection);
            return;
        }
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info != nullptr)
            server.m_deadlines.Arm(connection, info->connect_fd);
    }
};

TDocServer::TDocServer(TDocServerSettings settings)
    : m_settings(std::move(settings)),
      m_store(m_settings.UploadsRoot, m_settings.IntegrationRoot),
      m_log(m_settings.RequestLog),
      m_deadlines(m_settings.Timeout),
      m_documents(std::clamp(m_settings.ParallelDocuments, 1, 1024))
{
    Routes();
}

TDocServer::~TDocServer()
{
    if (m_daemon != nullptr)
        MHD_stop_daemon(m_daemon);
    else if (m_listener >= 0)
        ::close(m_listener);
}

QString TDocServer::Bind()
{
    const bool tls = !m_settings.TlsCertificate.isEmpty() || !m_settings.TlsKey.isEmpty();
    if (!tls && !isLoopback(m_settings.Address))
        throw Exception(QStringLiteral("El servicio de documentos no escucha sin cifrar en %1: fuera de la "
                                       "interfaz local (127.0.0.1) requiere TLS, indique --tls-cert y --tls-key.")
                            .arg(m_settings.Address));
    const Exception badCertificate(QStringLiteral("No se pudo cargar el certificado TLS %1 y su clave %2.")
                                       .arg(m_settings.TlsCertificate, m_settings.TlsKey));
    if (tls) {
        m_tlsCertificate = readPem(m_settings.TlsCertificate);
        m_tlsKey = readPem(m_settings.TlsKey);
        if (m_tlsCertificate.isEmpty() || m_tlsKey.isEmpty())
            throw badCertificate;
    }
    int port = 0;
    std::tie(m_listener, port) = listenOn(m_settings.Address, m_settings.Port);
    if (m_listener < 0)
        throw Exception(QStringLiteral("No se pudo escuchar en %1:%2.").arg(m_settings.Address).arg(m_settings.Port));

    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_LISTEN_SOCKET, m_listener, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, m_settings.MaxConnections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_settings.MaxConnectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(m_settings.Timeout.count()), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(ConnectionMemory), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Callbacks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&Callbacks::connection), this},
    };
    if (tls) {
        m_tlsCertificate.append('\0');
        m_tlsKey.append('\0');
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, m_tlsCertificate.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, m_tlsKey.data()});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    const bool ipv6 = m_settings.Address.contains(QLatin1Char(':'));
    const unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ITC
                           | (tls ? MHD_USE_TLS : 0) | (ipv6 ? MHD_USE_IPv6 : 0);
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::request, this, MHD_OPTION_ARRAY,
                                options.data(), MHD_OPTION_END);
    if (m_daemon == nullptr) {
        if (tls)
            throw badCertificate;
        throw Exception(QStringLiteral("No se pudo escuchar en %1:%2.").arg(m_settings.Address).arg(m_settings.Port));
    }
    const QString host = ipv6 ? QLatin1Char('[') + m_settings.Address + QLatin1Char(']') : m_settings.Address;
    return QStringLiteral("%1://%2:%3/").arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host).arg(port);
}

void TDocServer::Run()
{
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_stopping; });
    lock.unlock();
    const MHD_socket listener = MHD_quiesce_daemon(m_daemon);
    if (listener != MHD_INVALID_SOCKET)
        ::close(listener);
    m_listener = -1;
    m_deadlines.CloseWaiting();
    lock.lock();
    m_stateChanged.wait_for(lock, m_settings.StopTimeout, [this] { return m_inFlight == 0; });
    lock.unlock();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

void TDocServer::Stop()
{
    const std::lock_guard lock(m_stateMutex);
    m_stopping = true;
    m_stateChanged.notify_all();
}

void TDocServer::Routes()
{
    const auto readDocument = [this](const TPeticion &peticion, const QByteArray &, QJsonObject &) {
        const TDocumentKey key = TDocumentKey::FromPeticion(peticion);
        if (m_store.UploadName(key).isEmpty())
            return jsonAnswer(404, missingDocument(key));
        Answer answer;
        answer.body = m_store.UploadBytes(key);
        answer.json = false;
        return answer;
    };
    const auto readName = [this](const TPeticion &peticion, const QByteArray &, QJsonObject &) {
        const TDocumentKey key = TDocumentKey::FromPeticion(peticion);
        const QString name = m_store.UploadName(key);
        if (name.isEmpty())
            return jsonAnswer(404, missingDocument(key));
        return jsonAnswer(200, {{QStringLiteral("HayError"), 0}, {QStringLiteral("Mensaje"), QString()},
                                {QStringLiteral("Nombre"), name}});
    };
    const auto file = [this](const TPeticion &peticion, const QByteArray &body, QJsonObject &entry) {
        const TRespuesta respuesta = FileDocument(m_store, peticion, body);
        entry.insert(QStringLiteral("Bytes"), qint64(body.size()));
        return jsonAnswer(200, {{QStringLiteral("HayError"), respuesta.HayError},
                                {QStringLiteral("Mensaje"), respuesta.Mensaje}});
    };
    const auto remove = [this](const TPeticion &peticion, const QByteArray &, QJsonObject &) {
        const bool removed = m_store.RemoveUpload(TDocumentKey::FromPeticion(peticion));
        return jsonAnswer(200, {{QStringLiteral("HayError"), 0}, {QStringLiteral("Mensaje"), QString()},
                                {QStringLiteral("Borrado"), removed}});
    };
    m_routes = {
        {"GET", "/v1/archivo", "archivo", false, true, readDocument},
        {"GET", "/v1/nombre", "nombre", false, false, readName},
        {"POST", "/v1/integracion", "integracion", true, true, file},
        {"DELETE", "/v1/archivo", "borrar", false, false, remove},
    };
}

std::optional<TDocServer::Answer> TDocServer::Admit(MHD_Connection *connection, const char *url, const char *method,
                                                    Request &request)
{
    if (std::optional<Answer> refused = BoundHead(connection, url))
        return refused;
    for (const Route &route : m_routes)
        if (std::strcmp(route.method, method) == 0 && std::strcmp(route.path, url) == 0)
            request.route = &route;
    if (request.route == nullptr) {
        const QString target = QString::fromUtf8(url).left(TRequestLog::MaxText);
        request.entry = {{QStringLiteral("Operacion"), QString()}, {QStringLiteral("Ruta"), target}};
        return jsonAnswer(404, errorJson(QStringLiteral("Operación desconocida: %1 %2.")
                                             .arg(QString::fromUtf8(method).left(16), target)));
    }
    TPeticion &peticion = request.peticion;
    peticion.Tabla = param(connection, "tabla");
    readCredentials(connection, peticion);
    try {
        const TDocumentKey key = TDocumentKey::FromText(param(connection, "empresa"), param(connection, "empleado"),
                                                        param(connection, "caso"), peticion.Tabla);
        peticion.Empresa = key.Empresa;
        peticion.Empleado = key.Empleado;
        peticion.Caso = key.Caso;
        peticion.Codigo = optionalNumber(connection, "codigo");
        peticion.Registro = optionalNumber(connection, "registro");
    } catch (const EConvertError &e) {
        request.entry = describe(request.route->operation, peticion);
        return jsonAnswer(400, errorJson(e.Message()));
    }
    request.entry = describe(request.route->operation, peticion);
    try {
        if (std::optional<Answer> refused = Authenticate(request))
            return refused;
        if (const QString denial = TAccessPolicy(m_settings).Refusal(request.route->operation, peticion.Usuario);
            !denial.isEmpty())
            return jsonAnswer(403, errorJson(denial));
    } catch (const std::exception &e) {
        return jsonAnswer(500, errorJson(exceptionMessage(e)));
    }
    if (std::optional<Answer> refused = BoundBody(connection))
        return refused;
    if (request.route->holdsDocument) {
        m_documents.acquire();
        request.holdsDocument = true;
    }
    return std::nullopt;
}

std::optional<TDocServer::Answer> TDocServer::BoundHead(MHD_Connection *connection, const char *url) const
{
    struct Sizes
    {
        qsizetype total = 0;
        qsizetype longest = 0;
        int count = 0;
    };
    const auto measure = [](void *cls, MHD_ValueKind, const char *key, const char *value) -> MHD_Result {
        Sizes &sizes = *static_cast<Sizes *>(cls);
        const qsizetype length = qsizetype(std::strlen(key) + (value ? std::strlen(value) : 0) + 2);
        sizes.total += length;
        sizes.longest = std::max(sizes.longest, length);
        ++sizes.count;
        return MHD_YES;
    };
    Sizes target;
    target.total = qsizetype(std::strlen(url));
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, measure, &target);
    if (target.total > MaxTarget) {
        Answer answer = jsonAnswer(414, errorJson(QStringLiteral("La dirección de la solicitud supera los %1 caracteres.")
                                                      .arg(MaxTarget)));
        answer.close = true;
        return answer;
    }
    Sizes headers;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, measure, &headers);
    if (headers.count > MaxHeaders || headers.longest > MaxHeaderLine) {
        Answer answer = jsonAnswer(431, errorJson(QStringLiteral("Los encabezados de la solicitud superan el límite "
                                                                 "(%1 encabezados de %2 caracteres como máximo).")
                                                      .arg(MaxHeaders)
                                                      .arg(MaxHeaderLine)));
        answer.close = true;
        return answer;
    }
    return std::nullopt;
}

std::optional<TDocServer::Answer> TDocServer::Authenticate(const Request &request)
{
    const auto refused = [](const QString &refusal) {
        Answer answer = jsonAnswer(401, errorJson(refusal));
        answer.challenge = true;
        return answer;
    };
    // Without a user and a password no password is checked, so there is nothing to slow down.
    if (request.peticion.Usuario.isEmpty() || request.peticion.Clave.isEmpty())
        return refused(CredentialsRefusal(request.peticion, m_settings.Logon));
    const TLoginThrottle::Duration wait = m_throttle.Begin(request.address, TLoginThrottle::Clock::now());
    if (wait > TLoginThrottle::Duration::zero()) {
        const int seconds = int(std::chrono::ceil<std::chrono::seconds>(wait).count());
        Answer answer = jsonAnswer(429, errorJson(QStringLiteral("Demasiados intentos de inicio de sesión desde %1: "
                                                                 "vuelva a intentarlo en %2 s.")
                                                      .arg(QString::fromStdString(request.address))
                                                      .arg(seconds)));
        answer.retryAfter = seconds;
        return answer;
    }
    // The check that Begin started ends on every path, or the address would stay blocked.
    struct CheckEnd
    {
        TLoginThrottle &throttle;
        const std::string &address;
        bool accepted = false;
        ~CheckEnd()
        {
            if (accepted)
                throttle.Succeeded(address);
            else
                throttle.Failed(address, TLoginThrottle::Clock::now());
        }
    } checkEnd{m_throttle, request.address};
    const QString refusal = CredentialsRefusal(request.peticion, m_settings.Logon);
    if (refusal.isEmpty()) {
        checkEnd.accepted = true;
        return std::nullopt;
    }
    return refused(refusal);
}

std::optional<TDocServer::Answer> TDocServer::BoundBody(MHD_Connection *connection) const
{
    const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length != nullptr && QByteArray(length).trimmed().toLongLong() > m_settings.MaxBytes)
        return TooLarge();
    return std::nullopt;
}

TDocServer::Answer TDocServer::TooLarge() const
{
    Answer answer = jsonAnswer(413, errorJson(QStringLiteral("La solicitud supera el tamaño máximo de %1 bytes.")
                                                  .arg(m_settings.MaxBytes)));
    answer.close = true;
    return answer;
}

TDocServer::Answer TDocServer::RunOperation(Request &request)
{
    try {
        const std::lock_guard lock(m_storeMutex);
        return request.route->run(request.peticion, request.body, request.entry);
    } catch (const EConvertError &e) {
        return jsonAnswer(400, errorJson(e.Message()));
    } catch (const std::exception &e) {
        return jsonAnswer(500, errorJson(exceptionMessage(e)));
    }
}

bool TDocServer::Queue(MHD_Connection *connection, Request &request, Answer answer)
{
    MHD_Response *response = nullptr;
    if (answer.json) {
        response = MHD_create_response_from_buffer(size_t(answer.body.size()), answer.body.data(), MHD_RESPMEM_MUST_COPY);
    } else {
        // The document's bytes are sent from where they were read, not copied.
        auto held = std::make_unique<QByteArray>(std::move(answer.body));
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            size_t(held->size()), held->data(), [](void *bytes) { std::unique_ptr<QByteArray>(static_cast<QByteArray *>(bytes)); },
            held.get());
        if (response != nullptr)
            held.release();
    }
    if (response == nullptr)
        return false;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                            answer.json ? "application/json; charset=utf-8" : "application/octet-stream");
    if (answer.retryAfter)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(*answer.retryAfter).c_str());
    if (answer.challenge)
        MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE,
                                "Basic realm=\"zelvano-docservice\", charset=\"UTF-8\"");
    if (answer.close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(answer.status), response);
    MHD_destroy_response(response);
    request.answer = std::move(answer);
    request.answer->body.clear();
    // Before the answer leaves: whoever reads it may read the log next.
    Log(request);
    return queued == MHD_YES;
}

void TDocServer::Log(Request &request)
{
    QJsonObject entry = request.entry;
    entry.insert(QStringLiteral("Direccion"), QString::fromStdString(request.address));
    const Answer unanswered = jsonAnswer(0, errorJson(QStringLiteral("La conexión se cerró sin respuesta.")));
    const Answer &answer = request.answer ? *request.answer : unanswered;
    entry.insert(QStringLiteral("Estado"), answer.status);
    entry.insert(QStringLiteral("HayError"), answer.hayError);
    entry.insert(QStringLiteral("Mensaje"), answer.message);
    m_log.Write(entry);
    request.logged = true;
}
