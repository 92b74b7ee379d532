#pragma once

// A private certificate authority and a server certificate it signed for one
// IP address, made with openssl in folder: ca.pem, srv.pem and srv.key.
// Returns openssl's complaint when a step fails, empty otherwise.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString MakeTestCertificates(const QString &folder, const QString &ip)
{
    QFile ext(folder + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly))
        return ext.errorString();
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:" + ip.toLatin1() + "\nextendedKeyUsage=serverAuth\n");
    ext.close();
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Zelvano Test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         "srv.key", "-out", "srv.csr", "-subj", "/CN=" + ip},
        {"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
         "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf"}};
    for (const QStringList &args : steps) {
        QProcess openssl;
        openssl.setWorkingDirectory(folder);
        openssl.start(QStringLiteral("openssl"), args);
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            return QString::fromLocal8Bit(openssl.readAllStandardError());
    }
    return {};
}
