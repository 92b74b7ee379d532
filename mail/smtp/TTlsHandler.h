#pragma once

// The TLS handler of the SMTP client: TLS 1.2 or later in the client role,
// with the server's certificate chain verified against the trusted
// authorities and its name checked against the server configured. The client
// uses it without owning it.
//
// Trusted authorities are the system's, plus the PEM files given to
// AddCaCertificates and the file named by the environment variable
// ZELVANO_SMTP_CA_FILE (for a private authority of the site). Qt ignores
// OpenSSL's SSL_CERT_FILE, so this is the only way to add one.

#include <QList>
#include <QSslCertificate>
#include <QString>

class QSslSocket;

class TTlsHandler
{
public:
    TTlsHandler();

    // Trusts the certificates of a PEM file besides the system's; raises
    // ESmtpError when the file cannot be read or holds no certificate.
    void AddCaCertificates(const QString &pemFile);

    // Turns a connected socket into TLS as the client of peerName and waits up
    // to timeoutMs for the handshake. Raises ESmtpError, with the reasons, when
    // the handshake fails or the server's certificate is not trusted for
    // peerName; the socket is then aborted.
    void StartClient(QSslSocket &socket, const QString &peerName, int timeoutMs) const;

    static const char *CaFileVariable() { return "ZELVANO_SMTP_CA_FILE"; }

private:
    static QList<QSslCertificate> readCertificates(const QString &pemFile);

    QList<QSslCertificate> m_extraCas;
};
