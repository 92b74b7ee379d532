// The TLS handler of the SMTP client.

#include "TTlsHandler.h"

#include "ESmtpError.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>

// Upgrades a connected socket to verified TLS. Certificates added earlier and those of the site
// file join the system's, the socket is configured, and the handshake is awaited. Failures leave
// as ESmtpError, and a failed handshake also aborts the socket.
TTlsHandler::TTlsHandler() = default;

QList<QSslCertificate> TTlsHandler::readCertificates(const QString &pemFile)
{
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ESmtpError(QStringLiteral("No se pudo leer el archivo de autoridades de certificación %1: %2")
                             .arg(pemFile, file.errorString()));
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // Raising here keeps a wrong file from passing unnoticed until a handshake fails.
    if (certificates.isEmpty())
        throw ESmtpError(QStringLiteral("El archivo %1 no contiene certificados PEM.").arg(pemFile));
    return certificates;
}

void TTlsHandler::AddCaCertificates(const QString &pemFile)
{
    m_extraCas += readCertificates(pemFile);
}

void TTlsHandler::StartClient(QSslSocket &socket, const QString &peerName, int timeoutMs) const
{
    if (!QSslSocket::supportsSsl())
        throw ESmtpError(QStringLiteral("TLS no está disponible: %1").arg(QSslSocket::sslLibraryVersionString()));

    // A copy, so the site file is read afresh for each handshake and never piles up in m_extraCas.
    QList<QSslCertificate> extra = m_extraCas;
    const QString siteFile = qEnvironmentVariable(CaFileVariable());
    if (!siteFile.isEmpty())
        extra += readCertificates(siteFile);

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Adding authorities ends Qt's on-demand loading of the system's, so name
    // both explicitly then.
    if (!extra.isEmpty())
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    socket.setSslConfiguration(config);
    // Must precede startClientEncryption, as the certificate's name is checked during the
    // handshake.
    socket.setPeerVerifyName(peerName);
    socket.startClientEncryption();
    if (socket.waitForEncrypted(timeoutMs))
        return;

    QStringList reasons;
    for (const QSslError &e : socket.sslHandshakeErrors())
        reasons += e.errorString();
    // Without certificate errors, as after a time-out, the socket's own error is the reason.
    if (reasons.isEmpty())
        reasons += socket.errorString();
    // Comes after the reasons are gathered and ensures the connection is not used unencrypted.
    socket.abort();
    throw ESmtpError(QStringLiteral("No se pudo establecer la conexión segura (TLS) con %1: %2")
                         .arg(peerName, reasons.join(QStringLiteral("; "))));
}
