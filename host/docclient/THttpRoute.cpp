#include "THttpRoute.h"

#include "Exception.h"
#include "SecureWipe.h"
#include "TPeticion.h"
#include "TServiceAccount.h"
#include "TTextosIni.h"

#include <httplib.h>

#include <csignal>
#include <pthread.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A service that closes while a request is still being sent (one refusing a
// body past its limit, say) must cost that request, not the host: a write to
// the closed socket raises SIGPIPE, whose default ends the process. It is
// held for the calling thread while the thread speaks to the service, and
// one raised meanwhile is taken back before the thread's mask is restored;
// the write itself fails with EPIPE and is reported as the request's error.
class TBrokenPipeGuard
{
public:
    TBrokenPipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        m_wasPending = pending();
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~TBrokenPipeGuard()
    {
        if (!m_wasPending && pending()) {
            const timespec now{};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    TBrokenPipeGuard(const TBrokenPipeGuard &) = delete;
    TBrokenPipeGuard &operator=(const TBrokenPipeGuard &) = delete;

private:
    static bool pending()
    {
        sigset_t set;
        return sigpending(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
    }

    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

QJsonObject jsonOf(const httplib::Response &response)
{
    // A body that is not a JSON object gives an empty object, so callers get default values from
    // their lookups and need no parse check.
    return QJsonDocument::fromJson(QByteArray::fromStdString(response.body)).object();
}

// A document that the service says does not exist, as opposed to a wrong address.
bool isMissingDocument(const httplib::Response &response)
{
    const QJsonObject json = jsonOf(response);
    // A 404 without "Existe" comes from something other than a document lookup, such as a wrong
    // path, and has to surface as an error instead of reading as "no document".
    return response.status == 404 && json.contains(QLatin1String("Existe"))
           && !json.value(QLatin1String("Existe")).toBool();
}

[[noreturn]] void raiseServiceError(const httplib::Response &response)
{
    QString text = jsonOf(response).value(QLatin1String("Mensaje")).toString();
    // The cut at 300 counts bytes before decoding, so a long page from a proxy cannot fill the
    // message.
    if (text.isEmpty())
        text = QString::fromUtf8(QByteArray::fromStdString(response.body).left(300)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("respuesta sin texto");
    // The text goes in last, so a "%1" inside the service's own words is not taken for a
    // placeholder.
    throw Exception(QStringLiteral("Error del servicio de documentos (HTTP %1): %2")
                        .arg(response.status)
                        .arg(text));
}

void appendParam(std::string &query, const char *name, const QString &value)
{
    // The first parameter opens the query and later ones extend it, as in
    // "?empresa=3&empleado=12". Values are percent-encoded here, so an "&" in one becomes "%26"
    // and cannot start another parameter.
    query += query.empty() ? '?' : '&';
    query += name;
    query += '=';
    query += QUrl::toPercentEncoding(value).toStdString();
}

// "Authorization: Basic ..." (RFC 7617) for the user and password.
httplib::Headers basicAuthorization(const QString &user, const QString &password)
{
    QString text = user + QLatin1Char(':') + password;
    QByteArray userPass = text.toUtf8();
    SecureWipe(text);
    QByteArray value = "Basic " + userPass.toBase64();
    SecureWipe(userPass);
    httplib::Headers headers;
    headers.emplace("Authorization", value.toStdString());
    SecureWipe(value);
    return headers;
}

// The service account's authorisation, read from its file for each request.
httplib::Headers serviceAccountAuthorization(const TDocumentLimits &limits)
{
    const TServiceAccount account = TServiceAccount::FromFile(limits.ServiceAccountFile);
    return basicAuthorization(account.Usuario, account.Clave);
}

// Overwrites the values in place, so the headers cannot serve a second request afterwards.
void wipe(httplib::Headers &headers)
{
    for (auto &header : headers)
        SecureWipe(header.second);
}

} // namespace

THttpRoute::THttpRoute(QUrl base, TDocumentLimits limits) : m_base(std::move(base)), m_limits(limits)
{
}

std::unique_ptr<httplib::Client> THttpRoute::Connect() const
{
    const bool tls = m_base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // Every request carries credentials.
    if (!tls && !m_limits.AllowsPlainText(m_base.host()))
        throw Exception(QStringLiteral("Las credenciales no se envían sin cifrar a %1: la dirección del servicio "
                                       "de documentos debe ser https://, salvo que un administrador nombre ese "
                                       "servidor en %2.")
                            .arg(m_base.host(), TTextosIni::Place(TTextosIni::TSectionName::Documentos, u"SINCIFRAR")));
    const QString host = m_base.host().contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + m_base.host() + QLatin1Char(']')
                             : m_base.host();
    const QString origin = QStringLiteral("%1://%2:%3")
                               .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                               .arg(m_base.port(tls ? 443 : 80));
    auto client = std::make_unique<httplib::Client>(origin.toStdString());
    client->set_connection_timeout(m_limits.ConnectSeconds);
    client->set_read_timeout(m_limits.AnswerSeconds);
    client->set_write_timeout(m_limits.AnswerSeconds);
    client->set_follow_location(false);
    client->set_url_encode(false);
    client->set_keep_alive(false);
    if (tls) {
        client->enable_server_certificate_verification(true);
        const QString caFile = qEnvironmentVariable("ZELVANO_DOCSERVICE_CA_FILE");
        if (!caFile.isEmpty()) {
            // The store goes to the client, which also adds the system's authorities to it.
            X509_STORE *store = X509_STORE_new();
            if (!store || X509_STORE_load_file(store, caFile.toLocal8Bit().constData()) != 1) {
                X509_STORE_free(store);
                throw Exception(QStringLiteral("No se pudo cargar el certificado de autoridad %1 "
                                               "(ZELVANO_DOCSERVICE_CA_FILE).")
                                    .arg(caFile));
            }
            client->set_ca_cert_store(store);
        }
    }
    return client;
}

std::string THttpRoute::Target(const char *operation, const TPeticion &peticion) const
{
    QString path = m_base.path(QUrl::FullyEncoded);
    // Base paths "/docs" and "/docs/" both lead to "/docs/v1/archivo", and an empty one to
    // "/v1/archivo".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    std::string target = path.toStdString() + "v1/" + operation;
    std::string query;
    // Usuario and Clave stay out of the query: they travel in the header only, since addresses
    // tend to end up in logs.
    appendParam(query, "empresa", QString::number(peticion.Empresa));
    appendParam(query, "empleado", QString::number(peticion.Empleado));
    appendParam(query, "caso", QString::number(peticion.Caso));
    appendParam(query, "tabla", peticion.Tabla);
    appendParam(query, "codigo", QString::number(peticion.Codigo));
    appendParam(query, "registro", QString::number(peticion.Registro));
    return target + query;
}

void THttpRoute::RequireAnswer(const httplib::Client &client, const httplib::Result &result) const
{
    // A result is true once a response has arrived, whatever its status, so HTTP errors pass
    // through here to the caller.
    if (result)
        return;
    QString reason;
    switch (result.error()) {
    case httplib::Error::Connection:
        reason = QStringLiteral("no se pudo conectar");
        break;
    case httplib::Error::ConnectionTimeout:
        reason = QStringLiteral("no aceptó la conexión en %1 segundos").arg(m_limits.ConnectSeconds);
        break;
    case httplib::Error::Read:
        // A read that times out and a connection cut short look the same here.
        reason = QStringLiteral("no respondió en %1 segundos o cortó la conexión").arg(m_limits.AnswerSeconds);
        break;
    case httplib::Error::Write:
        reason = QStringLiteral("no recibió la solicitud en %1 segundos o cortó la conexión").arg(m_limits.AnswerSeconds);
        break;
    default:
        reason = QString::fromStdString(httplib::to_string(result.error()));
        break;
    }
    // Replaces the general text chosen above. The client must be the one that made the request,
    // because it holds the verification result.
    if (result.error() == httplib::Error::SSLServerVerification) {
        // A chain that verifies fails only on the name it was issued for.
        const long verify = client.get_openssl_verify_result();
        reason = verify == X509_V_OK
                     ? QStringLiteral("el certificado del servidor no es para %1").arg(m_base.host())
                     : QStringLiteral("certificado del servidor no válido (%1)")
                           .arg(QString::fromLatin1(X509_verify_cert_error_string(verify)));
    }
    throw Exception(QStringLiteral("No se pudo comunicar con el servicio de documentos %1: %2")
                        .arg(m_base.toDisplayString(), reason));
}

QByteArray THttpRoute::Download(const TPeticion &peticion)
{
    const TBrokenPipeGuard pipeGuard;
    const auto client = Connect();
    httplib::Headers headers = serviceAccountAuthorization(m_limits);
    // The body is taken piece by piece so that a document above the limit is
    // dropped as soon as it is known to be, not held whole first.
    std::string body;
    bool tooLarge = false;
    httplib::Result result = client->Get(Target("archivo", peticion), headers, [&](const char *data, size_t length) {
        tooLarge = qint64(body.size() + length) > m_limits.MaxBytes;
        if (!tooLarge)
            body.append(data, length);
        return !tooLarge;
    });
    wipe(headers);
    if (tooLarge)
        throw Exception(m_limits.TooLargeMessage());
    RequireAnswer(*client, result);
    result->body = std::move(body);
    if (result->status == 200)
        return QByteArray::fromStdString(result->body);
    if (isMissingDocument(*result))
        return {};
    raiseServiceError(*result);
}

QString THttpRoute::FileName(const TPeticion &peticion)
{
    const TBrokenPipeGuard pipeGuard;
    const auto client = Connect();
    httplib::Headers headers = serviceAccountAuthorization(m_limits);
    const httplib::Result result = client->Get(Target("nombre", peticion), headers);
    wipe(headers);
    RequireAnswer(*client, result);
    if (result->status == 200)
        return jsonOf(*result).value(QLatin1String("Nombre")).toString();
    if (isMissingDocument(*result))
        return {};
    raiseServiceError(*result);
}

TRespuesta THttpRoute::Integrate(const TPeticion &peticion, const QByteArray &bytes)
{
    const TBrokenPipeGuard pipeGuard;
    const auto client = Connect();
    httplib::Headers headers = basicAuthorization(peticion.Usuario, peticion.Clave);
    httplib::Result result = client->Post(Target("integracion", peticion), headers, bytes.constData(),
                                          size_t(bytes.size()), "application/octet-stream");
    wipe(headers);
    RequireAnswer(*client, result);
    // Credentials the service refuses, or an account it does not let file,
    // are the filing's refusal, as the folder route's are.
    if (result->status != 200 && result->status != 401 && result->status != 403)
        raiseServiceError(*result);
    const QJsonObject json = jsonOf(*result);
    return {json.value(QLatin1String("HayError")).toInt(1), json.value(QLatin1String("Mensaje")).toString()};
}

void THttpRoute::Remove(const TPeticion &peticion)
{
    const TBrokenPipeGuard pipeGuard;
    const auto client = Connect();
    httplib::Headers headers = serviceAccountAuthorization(m_limits);
    const httplib::Result result = client->Delete(Target("archivo", peticion), headers);
    wipe(headers);
    RequireAnswer(*client, result);
    if (result->status != 200)
        raiseServiceError(*result);
}
