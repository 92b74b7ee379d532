// The document service protocol (version 1), HTTP/1.1 with or without TLS.
//
// Every request carries credentials, header Authorization: Basic
// base64(utf8(Usuario ":" Clave)) (RFC 7617), checked by the domain logon:
// the filing the approver's, the others the host's service account. Without
// them, or when the logon refuses them, the answer is
//   401 {"HayError":1,"Mensaje":reason} with WWW-Authenticate
// and the address's next attempts wait longer (TLoginThrottle). An account
// the logon accepts but the settings do not name for the operation
// (TAccessPolicy) gets 403 {"HayError":1,"Mensaje":reason}, and nothing is
// read or changed.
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
// size limit, 500 a failure of the store; each with HayError 1 and Mensaje.
// Documents are found by request only: no path of the store ever comes from
// a client (TDocumentKey, SafeFileName).

#include "TDocServer.h"

#include "Exception.h"
#include "IntegrarDocumento.h"
#include "SecureWipe.h"
#include "TAccessPolicy.h"
#include "TPeticion.h"

#include <httplib.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

namespace {

void answerJson(httplib::Response &response, int status, const QJsonObject &json)
{
    response.status = status;
    response.set_content(QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json; charset=utf-8");
}

QJsonObject errorJson(const QString &message)
{
    return {{QStringLiteral("HayError"), 1}, {QStringLiteral("Mensaje"), message}};
}

QString param(const httplib::Request &request, const char *name)
{
    return QString::fromStdString(request.get_param_value(name));
}

qint32 optionalNumber(const httplib::Request &request, const char *name)
{
    const QString text = param(request, name);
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
void readCredentials(const httplib::Request &request, TPeticion &peticion)
{
    const std::string header = request.get_header_value("Authorization");
    if (header.rfind("Basic ", 0) != 0)
        return;
    QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(header.substr(6)));
    const qsizetype colon = decoded.indexOf(':');
    if (colon > 0) {
        peticion.Usuario = QString::fromUtf8(decoded.left(colon));
        peticion.Clave = QString::fromUtf8(decoded.mid(colon + 1));
    }
    SecureWipe(decoded);
}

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

QJsonObject missingDocument(const TDocumentKey &key)
{
    QJsonObject json = errorJson(QStringLiteral("No hay documento cargado para %1.").arg(key.Describe()));
    json.insert(QStringLiteral("Existe"), false);
    return json;
}

} // namespace

TDocServer::TDocServer(TDocServerSettings settings)
    : m_settings(std::move(settings)),
      m_store(m_settings.UploadsRoot, m_settings.IntegrationRoot),
      m_log(m_settings.RequestLog)
{
}

TDocServer::~TDocServer() = default;

QString TDocServer::Bind()
{
    const bool tls = !m_settings.TlsCertificate.isEmpty() || !m_settings.TlsKey.isEmpty();
    if (!tls && !isLoopback(m_settings.Address))
        throw Exception(QStringLiteral("El servicio de documentos no escucha sin cifrar en %1: fuera de la "
                                       "interfaz local (127.0.0.1) requiere TLS, indique --tls-cert y --tls-key.")
                            .arg(m_settings.Address));
    if (tls) {
        auto server = std::make_unique<httplib::SSLServer>(m_settings.TlsCertificate.toLocal8Bit().constData(),
                                                           m_settings.TlsKey.toLocal8Bit().constData());
        if (!server->is_valid())
            throw Exception(QStringLiteral("No se pudo cargar el certificado TLS %1 y su clave %2.")
                                .arg(m_settings.TlsCertificate, m_settings.TlsKey));
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    m_server->set_payload_max_length(size_t(m_settings.MaxBytes));
    Route();

    const std::string address = m_settings.Address.toStdString();
    int port = m_settings.Port;
    if (port == 0)
        port = m_server->bind_to_any_port(address);
    else if (!m_server->bind_to_port(address, port))
        port = -1;
    if (port <= 0)
        throw Exception(QStringLiteral("No se pudo escuchar en %1:%2.").arg(m_settings.Address).arg(m_settings.Port));
    const QString host = m_settings.Address.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + m_settings.Address + QLatin1Char(']')
                             : m_settings.Address;
    return QStringLiteral("%1://%2:%3/").arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host).arg(port);
}

void TDocServer::Run()
{
    m_server->listen_after_bind();
}

void TDocServer::Stop()
{
    if (m_server)
        m_server->stop();
}

void TDocServer::Route()
{
    m_server->Get("/v1/archivo", [this](const httplib::Request &request, httplib::Response &response) {
        Handle("archivo", request, response, [this](const TPeticion &peticion, httplib::Response &res, QJsonObject &) {
            const TDocumentKey key = TDocumentKey::FromPeticion(peticion);
            if (m_store.UploadName(key).isEmpty())
                return answerJson(res, 404, missingDocument(key));
            res.status = 200;
            res.set_content(m_store.UploadBytes(key).toStdString(), "application/octet-stream");
        });
    });
    m_server->Get("/v1/nombre", [this](const httplib::Request &request, httplib::Response &response) {
        Handle("nombre", request, response, [this](const TPeticion &peticion, httplib::Response &res, QJsonObject &) {
            const TDocumentKey key = TDocumentKey::FromPeticion(peticion);
            const QString name = m_store.UploadName(key);
            if (name.isEmpty())
                return answerJson(res, 404, missingDocument(key));
            answerJson(res, 200, {{QStringLiteral("HayError"), 0}, {QStringLiteral("Mensaje"), QString()},
                                  {QStringLiteral("Nombre"), name}});
        });
    });
    m_server->Post("/v1/integracion", [this](const httplib::Request &request, httplib::Response &response) {
        Handle("integracion", request, response,
               [this, &request](const TPeticion &peticion, httplib::Response &res, QJsonObject &entry) {
                   const TRespuesta respuesta =
                       ArchivarDocumento(m_store, peticion, QByteArray::fromStdString(request.body));
                   entry.insert(QStringLiteral("Bytes"), qint64(request.body.size()));
                   answerJson(res, 200, {{QStringLiteral("HayError"), respuesta.HayError},
                                         {QStringLiteral("Mensaje"), respuesta.Mensaje}});
               });
    });
    m_server->Delete("/v1/archivo", [this](const httplib::Request &request, httplib::Response &response) {
        Handle("borrar", request, response, [this](const TPeticion &peticion, httplib::Response &res, QJsonObject &) {
            const bool removed = m_store.RemoveUpload(TDocumentKey::FromPeticion(peticion));
            answerJson(res, 200, {{QStringLiteral("HayError"), 0}, {QStringLiteral("Mensaje"), QString()},
                                  {QStringLiteral("Borrado"), removed}});
        });
    });

    // Answers the library produces itself (unknown path, body too large) get the JSON form too.
    m_server->set_error_handler([this](const httplib::Request &request, httplib::Response &response) {
        if (!response.body.empty())
            return;
        QString message;
        if (response.status == 413)
            message = QStringLiteral("La solicitud supera el tamaño máximo de %1 bytes.").arg(m_settings.MaxBytes);
        else if (response.status == 404)
            message = QStringLiteral("Operación desconocida: %1 %2.")
                          .arg(QString::fromStdString(request.method), QString::fromStdString(request.path));
        else
            message = QStringLiteral("Solicitud no válida (HTTP %1).").arg(response.status);
        answerJson(response, response.status, errorJson(message));
    });
}

void TDocServer::Handle(const char *operation, const httplib::Request &request, httplib::Response &response,
                        const Operation &run)
{
    TPeticion peticion;
    peticion.Tabla = param(request, "tabla");
    readCredentials(request, peticion);
    QJsonObject entry;
    try {
        const TDocumentKey key = TDocumentKey::FromText(param(request, "empresa"), param(request, "empleado"),
                                                        param(request, "caso"), peticion.Tabla);
        peticion.Empresa = key.Empresa;
        peticion.Empleado = key.Empleado;
        peticion.Caso = key.Caso;
        peticion.Codigo = optionalNumber(request, "codigo");
        peticion.Registro = optionalNumber(request, "registro");
        entry = describe(operation, peticion);
        const QString refusal = Authenticate(request, peticion);
        if (!refusal.isEmpty()) {
            response.set_header("WWW-Authenticate", "Basic realm=\"zelvano-docservice\", charset=\"UTF-8\"");
            answerJson(response, 401, errorJson(refusal));
        } else if (const QString denial = TAccessPolicy(m_settings).Refusal(operation, peticion.Usuario);
                   !denial.isEmpty()) {
            answerJson(response, 403, errorJson(denial));
        } else {
            const std::lock_guard lock(m_storeMutex);
            run(peticion, response, entry);
        }
    } catch (const EConvertError &e) {
        entry = describe(operation, peticion);
        answerJson(response, 400, errorJson(e.Message()));
    } catch (const std::exception &e) {
        answerJson(response, 500, errorJson(exceptionMessage(e)));
    }
    SecureWipe(peticion.Clave);
    entry.insert(QStringLiteral("Direccion"), QString::fromStdString(request.remote_addr));
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(
                                   response.get_header_value("Content-Type").rfind("application/json", 0) == 0
                                       ? response.body
                                       : std::string())).object();
    entry.insert(QStringLiteral("Estado"), response.status);
    entry.insert(QStringLiteral("HayError"), answer.value(QStringLiteral("HayError")).toInt(0));
    entry.insert(QStringLiteral("Mensaje"), answer.value(QStringLiteral("Mensaje")).toString());
    m_log.Write(entry);
}

QString TDocServer::Authenticate(const httplib::Request &request, const TPeticion &peticion)
{
    std::this_thread::sleep_for(m_throttle.Delay(request.remote_addr));
    const QString refusal = CredentialsRefusal(peticion, m_settings.Logon);
    if (refusal.isEmpty())
        m_throttle.Succeeded(request.remote_addr);
    else
        m_throttle.Failed(request.remote_addr);
    return refusal;
}
